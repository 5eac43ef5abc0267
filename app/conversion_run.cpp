// The main routine of the conversion run, one `Statement` per numbered step
// (see run_statements.hpp for what a statement marks). The passes live in
// their own files and are written the same way.
#include "app/conversion_run.hpp"

#include <string_view>

#include "app/calculation_pass.hpp"
#include "app/conversion_state.hpp"
#include "app/mapinfo_writer.hpp"
#include "app/run_channels.hpp"
#include "app/run_statements.hpp"
#include "app/sheet_scan.hpp"
#include "app/statement_forms.hpp"
#include "app/work_files.hpp"
#include "run/run_control.hpp"
#include "io/input_statements.hpp"

namespace dovrelt {
namespace {

// The module the reports name.
constexpr char kModuleName[] = "Dovrelt.cpp";
const ModuleRecord kModule{static_cast<uint16_t>(sizeof kModuleName - 1), kModuleName};

// ---- the dialogue's texts, Shift-JIS -------------------------------------------------

// 国土地理院５０ｍメッシュ標高
constexpr std::string_view kTitleText =
    "\x8D\x91\x93y\x92n\x97\x9D\x89@\x82T\x82O\x82\x8D\x83\x81\x83" "b\x83V\x83\x85\x95W\x8D\x82";
// 　→　傾斜（傾斜，方向，ラプラシアン）mapinfo　計算・変換
constexpr std::string_view kSubtitleText =
    "\x81@\x81\xA8\x81@\x8CX\x8E\xCE\x81i\x8CX\x8E\xCE\x81" "C\x95\xFB\x8C\xFC\x81" "C\x83\x89\x83v\x83\x89\x83V\x83"
    "A\x83\x93\x81jmapinfo\x81@\x8Cv\x8EZ\x81" "E\x95\xCF\x8A\xB7";
// ＣＤドライブ（ 例　r: ）
constexpr std::string_view kDrivePrompt = "\x82" "b\x82" "c\x83h\x83\x89\x83" "C\x83u\x81i \x97\xE1\x81@r: \x81j";
// 切り出す範囲を指定してください
constexpr std::string_view kGuidanceText =
    "\x90\xD8\x82\xE8\x8Fo\x82\xB7\x94\xCD\x88\xCD\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";
// 緯度方向最大0.167(0.10程度)　経度方向最大0.25(0.15程度)を目安にしてください。
constexpr std::string_view kGuidanceLimitsText =
    "\x88\xDC\x93x\x95\xFB\x8C\xFC\x8D\xC5\x91\xE5" "0.167(0.10\x92\xF6\x93x)\x81@\x8Co\x93x\x95\xFB\x8C\xFC\x8D\xC5\x91\xE5"
    "0.25(0.15\x92\xF6\x93x)\x82\xF0\x96\xDA\x88\xC0\x82\xC9\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B";
// ymax（緯度方向北側，十進数で）
constexpr std::string_view kYmaxPrompt =
    "ymax\x81i\x88\xDC\x93x\x95\xFB\x8C\xFC\x96k\x91\xA4\x81" "C\x8F\x5C\x90i\x90\x94\x82\xC5\x81j";
// ymin（緯度方向南側，十進数で）
constexpr std::string_view kYminPrompt =
    "ymin\x81i\x88\xDC\x93x\x95\xFB\x8C\xFC\x93\xEC\x91\xA4\x81" "C\x8F\x5C\x90i\x90\x94\x82\xC5\x81j";
// xmax（経度方向東側，十進数で）
constexpr std::string_view kXmaxPrompt =
    "xmax\x81i\x8Co\x93x\x95\xFB\x8C\xFC\x93\x8C\x91\xA4\x81" "C\x8F\x5C\x90i\x90\x94\x82\xC5\x81j";
// xmin（経度方向西側，十進数で）
constexpr std::string_view kXminPrompt =
    "xmin\x81i\x8Co\x93x\x95\xFB\x8C\xFC\x90\xBC\x91\xA4\x81" "C\x8F\x5C\x90i\x90\x94\x82\xC5\x81j";
// 新しいファイル名
constexpr std::string_view kBaseNamePrompt = "\x90V\x82\xB5\x82\xA2\x83t\x83@\x83" "C\x83\x8B\x96\xBC";
// データ範囲チェック
constexpr std::string_view kRangeCheckText = "\x83" "f\x81[\x83^\x94\xCD\x88\xCD\x83`\x83" "F\x83" "b\x83N";
// データ数：
constexpr std::string_view kCellCountText = "\x83" "f\x81[\x83^\x90\x94\x81" "F";
// 処理範囲が大きすぎます。エラー
constexpr std::string_view kTooLargePrompt =
    "\x8F\x88\x97\x9D\x94\xCD\x88\xCD\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81" "B\x83G\x83\x89\x81[";
// データ配列処理中
constexpr std::string_view kAssemblyText = "\x83" "f\x81[\x83^\x94z\x97\xF1\x8F\x88\x97\x9D\x92\x86";
// 計算処理中
constexpr std::string_view kCalculationText = "\x8Cv\x8EZ\x8F\x88\x97\x9D\x92\x86";
// 処理終了
constexpr std::string_view kFinishedPrompt = "\x8F\x88\x97\x9D\x8FI\x97\xB9";

// The console prompts all use prompt code 2: a line prompt shows its text
// alone, a field prompt its text followed by "? ".
constexpr uint16_t kPromptCode = 2;

void AskForNumber(std::string_view prompt, double& target) {
  SelectConsoleInput(InputStatement::FieldList, kPromptCode, prompt);
  ReadFieldList({target});
}

void AskForText(std::string_view prompt, StringVariable& target) {
  SelectConsoleInput(InputStatement::FieldList, kPromptCode, prompt);
  ReadFieldList({target});
}

// Two free-format `Double` values on one console line, the second in the
// next print zone.
void ShowPair(double first, double second) {
  ToConsole();
  EmitNumberItem(NumericKind::Double, first, ItemSeparator::NextZone);
  EmitNumberItem(NumericKind::Double, second, ItemSeparator::EndOfStatement);
}

}  // namespace

void ConversionRun() {
  ConversionState run;
  const ExtractWindow& w = run.window;

  SetModule(ModuleRole::Main, kModule);
  SetModule(ModuleRole::Current, kModule);
  StatementHook();  // the routine's entry: the window is served before the first line runs

  // ---- start ---------------------------------------------------------------------------
  Statement(8, [&] { run.latStep = kLatStep; });
  SameLineStatement([&] { run.lonStep = kLonStep; });
  Statement(9, [&] { CreateElevationGrid(run.grid); });
  Statement(11, [&] { run.cellCount = 0; });

  // ---- the dialogue ----------------------------------------------------------------------
  Statement(16, [&] { ShowLine(kTitleText); });
  Statement(17, [&] { ShowLine(kSubtitleText); });
  // The drive is a whole line, so the colon of "r:" stays in it.
  Statement(19, [&] {
    SelectConsoleInput(InputStatement::LineInput, kPromptCode, kDrivePrompt);
    ReadLineInto(run.driveText);
  });
  Statement(22, [&] {
    PushStringVariable(run.driveText); PushStringConstant("\\data\\"); ConcatStrings(); AssignString(run.dataDirectory);
  });
  Statement(25, [&] { ShowLine(kGuidanceText); });
  Statement(26, [&] { ShowLine(kGuidanceLimitsText); });
  // A refused window is asked again from ymax, without a word; the guidance
  // is not repeated.
  for (;;) {
    Statement(28, [&] { AskForNumber(kYmaxPrompt, run.window.ymax); });
    Statement(29, [&] { AskForNumber(kYminPrompt, run.window.ymin); });
    const bool latitudesRefused = Statement(30, [&] {
      return w.ymin >= w.ymax || CheckedResult(Extended{w.ymax} + w.ymin) > 100;
    });
    if (latitudesRefused) continue;
    Statement(32, [&] { AskForNumber(kXmaxPrompt, run.window.xmax); });
    Statement(33, [&] { AskForNumber(kXminPrompt, run.window.xmin); });
    const bool longitudesRefused = Statement(34, [&] {
      return w.xmin >= w.xmax || CheckedResult(Extended{w.xmax} + w.xmin) < 200;
    });
    if (!longitudesRefused) break;
  }
  Statement(36, [&] { AskForText(kBaseNamePrompt, run.baseName); });

  // ---- interchange header and sheet scan ---------------------------------------------------
  // Both files are new: an existing one stops the run here, before a byte is written.
  Statement(45, [&] { OpenNamed(run.baseName, ".MIF", OpenMode::NewOutput, run_channel::kMif); });
  Statement(46, [&] { OpenNamed(run.baseName, ".txt", OpenMode::NewOutput, run_channel::kCellListOut); });
  WriteMifHeader(run_channel::kMif);  // [48]-[61]
  ScanSheets(run);    // [64]-[125]

  // ---- data range check ----------------------------------------------------------------------
  Statement(131, [&] { ShowEmptyLine(); });
  Statement(132, [&] { ShowLine(kRangeCheckText); });
  ScanDataExtent(run);  // [133]-[142]
  Statement(143, [&] { run.meanLongitude = StoreDouble((Extended{run.extent.lonmin} + run.extent.lonmax) / 2); });
  Statement(144, [&] { run.meanLatitude = StoreDouble((Extended{run.extent.latmin} + run.extent.latmax) / 2); });
  Statement(145, [&] { ShowPair(run.extent.lonmin, run.extent.lonmax); });
  Statement(146, [&] { ShowPair(run.extent.latmin, run.extent.latmax); });
  Statement(147, [&] { ShowPair(run.meanLongitude, run.meanLatitude); });
  run.spacing = ComputeCellSpacing<RunStatements>(run.extent);  // [149]-[153]
  Statement(155, [&] { ShowPair(run.spacing.dx, run.spacing.dy); });
  // An empty cell list leaves the extent inverted: the row count overflows here.
  ComputeGridSize(run);  // [157], [158]
  Statement(160, [&] {
    ToConsole();
    EmitNumberItem(NumericKind::Int16, run.nrows, ItemSeparator::NextZone);
    EmitNumberItem(NumericKind::Int16, run.ncols, ItemSeparator::EndOfStatement);
  });
  Statement(161, [&] {
    ToConsole();
    EmitStringItem(kCellCountText, ItemSeparator::Adjacent);
    EmitNumberItem(NumericKind::Int32, run.cellCount, ItemSeparator::EndOfStatement);
  });
  // Refused: the ".MIF" file and the cell list stay as the scan left them.
  const bool tooLarge = Statement(163, [&] { return run.nrows > kMaxGridCount || run.ncols > kMaxGridCount; });
  if (tooLarge) {
    Statement(164, [&] { AskForText(kTooLargePrompt, run.replyText); });
    Statement(165, [] { EndRun(0); });
  }

  // ---- grid assembly -----------------------------------------------------------------------------
  Statement(169, [&] { ShowLine(kAssemblyText); });
  AssembleGrid(run);  // [171]-[192]

  // ---- calculation ---------------------------------------------------------------------------------
  Statement(197, [&] { ShowLine(kCalculationText); });
  Statement(199, [&] { OpenNamed(run.baseName, ".tmp", OpenMode::SequentialInput, run_channel::kCellIndexIn); });
  Statement(208, [&] { OpenNamed(run.baseName, ".mid", OpenMode::NewOutput, run_channel::kMid); });
  RunCalculationPass(run);  // [209]-[281]
  Statement(282, [&] { CloseChannels({run_channel::kMid, run_channel::kCellIndexIn}); });

  // ---- the end ---------------------------------------------------------------------------------------
  Statement(284, [&] { DeleteNamed(run.baseName, ".tmp"); });
  Statement(285, [&] { DeleteNamed(run.baseName, ".txt"); });
  Statement(288, [&] { ShowEmptyLine(); });
  Statement(289, [&] { AskForText(kFinishedPrompt, run.replyText); });
  Statement(291, [] { EndRun(0); });
}

}  // namespace dovrelt
