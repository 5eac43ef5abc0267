// Building the plan of a picture with the general engine's own walk:
// CopyLiteralText for the literal text, ParsePictureField for the fields.
#include "values/picture_plan.hpp"

#include <cstring>
#include <string>

#include "values/plain_fixed_field.hpp"

namespace dovrelt {
namespace {

// The literal from `position` as CopyLiteralText writes it on a line
// without width, appended to the plan; false when it cannot be planned.
bool AddLiteral(std::string_view picture, size_t& position, PicturePlan& plan, size_t& used, uint8_t& start,
                uint8_t& length) {
  std::string text;
  LineState line{0, 0};
  const size_t from = position;
  position = CopyLiteralText(picture, position, line, text);
  if (std::memchr(picture.data() + from, '\t', position - from) != nullptr) return false;
  if (used + text.size() > kMaxPlannedPicture) return false;
  std::memcpy(plan.literals + used, text.data(), text.size());
  start = static_cast<uint8_t>(used);
  length = static_cast<uint8_t>(text.size());
  used += text.size();
  return true;
}

}  // namespace

void BuildPicturePlan(std::string_view picture, PicturePlan& plan) {
  plan = PicturePlan{};
  if (picture.size() > kMaxPlannedPicture) return;
  size_t used = 0;
  size_t position = 0;
  uint8_t leadStart = 0;
  if (!AddLiteral(picture, position, plan, used, leadStart, plan.leadLength)) return;
  while (position < picture.size()) {
    if (IsStringFieldStart(picture[position]) || plan.fieldCount == kMaxPlannedFields) return;
    PlannedField& f = plan.fields[plan.fieldCount++];
    f.start = static_cast<uint8_t>(position);
    f.field = ParsePictureField(picture, position);
    f.plain = IsPlainFixedField(f.field);
    if (!AddLiteral(picture, position, plan, used, f.literalStart, f.literalLength)) return;
    f.last = position == picture.size();
  }
  plan.usable = plan.fieldCount != 0;
  plan.oneField = plan.fieldCount == 1 && plan.leadLength == 0 && plan.fields[0].literalLength == 0 &&
                  plan.fields[0].plain;
}

}  // namespace dovrelt
