// The cell list kept in memory between its two reads.
// The extent scan reads every line of the cell list; the grid assembly then
// needs, line by line, the values of its three fields cut at fixed positions.
// While the scan reads a line, the line's bytes are looked at whole and what
// the assembly will compute from them is kept in a compact form: each field's
// text is looked up among the texts met before (a few thousand longitudes and
// latitudes, some ten thousand elevations), the value of a new text is taken
// once with the runtime's own conversion, and each line becomes a tag byte
// (next longitude, same latitude, a small change of elevation) with what does
// not follow from the line before: a byte or two a line for a list the
// sheet scan wrote. The assembly then takes the lines from here instead of
// reading the file again.
//
// Keeping stops for the run (the assembly reads the file) at the first line
// that is not of the scan's shape (37 characters of two "####.#########"
// fields and one "#####.#" field, then CR LF), at a value that would raise or
// set a floating flag, and when a table or the memory for the lines (12 MiB)
// is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/elevation_grid.hpp"

namespace dovrelt {

class KeptCellList {
 public:
  // A line and its CR LF.
  static constexpr size_t kLineBytes = 39;

  // What the assembly's statements 181-185 compute from a line.
  struct Cell {
    double x = 0, y = 0, h = 0;
    int16_t row = 0, column = 0;
  };

  KeptCellList();
  ~KeptCellList();
  KeptCellList(const KeptCellList&) = delete;
  KeptCellList& operator=(const KeptCellList&) = delete;

  // Starts keeping, empty.
  void Start();
  bool keeping() const { return keeping_; }
  size_t count() const { return count_; }

  // The bytes from the position of the line the scan is about to read
  // (`kLineBytes` of them unless the file ends first).
  void Add(std::string_view line);

  // The extent scan's field list on `line` (as for Add): the longitude,
  // latitude and elevation fields' values as the field list stores them in
  // `Double` variables, each text converted once in the run. False when the
  // line is not of the scan's shape or a value is not known to be what the
  // field list gives: the statement then reads the line itself.
  bool ReadFields(std::string_view line, double& x, double& y, double& h);

  // Add, then ReadFields, on the same line: the extent scan's statement.
  bool AddAndReadFields(std::string_view line, double& x, double& y, double& h);

  // Once the extent is known: the grid row of every latitude and the column
  // of every longitude kept, as the assembly counts them ((value - least) /
  // step + addend, stored in 16 bits). False (and nothing kept any more) when
  // a count would raise or set a floating flag; the assembly then reads the
  // file.
  bool Prepare(const DataExtent& extent, double latStep, double lonStep, double addend);

  // The next line's values, in list order; false after the last.
  bool Next(Cell& cell);

  // After an assembly that took every line from here: the lines again from
  // the first, for the calculation pass, whose cell index holds each line's
  // row and column in the same order (false, with the memory given back,
  // when the assembly read the file). The pass then takes them with Next.
  bool Rewind();

  // Gives back the memory.
  void Release();

 private:
  struct Text;
  class TextTable;
  class FieldNumbers;

  // Add and ReadFields on a line whose shape is known, giving the numbers of
  // its longitude and latitude (the cuts' for AddLine, the fields' for
  // ReadLine); AddLine is false when the line is not kept.
  bool AddLine(std::string_view line, bool shaped, uint32_t& longitude, uint32_t& latitude);
  bool ReadLine(std::string_view line, bool shaped, double& x, double& y, double& h, uint32_t& longitude,
                uint32_t& latitude);
  // The line's tag and what does not follow from the line before.
  bool PutLine(uint32_t longitude, uint32_t latitude, int32_t tenths);
  void Stop();  // no more keeping; the field values stay
  void ReadFromTheStart();  // the next line taken is the first
  void PutByte(uint8_t byte);
  uint8_t TakeByte();

  bool keeping_ = false;
  size_t count_ = 0;
  std::unique_ptr<TextTable> longitudes_, latitudes_;
  // The whole fields, by the values the field list gives them.
  std::unique_ptr<TextTable> longitudeFields_, latitudeFields_, elevationFields_;
  // Both numbers of each coordinate field met, while keeping and reading.
  std::unique_ptr<FieldNumbers> longitudeNumbers_, latitudeNumbers_;
  // The tenths of each whole elevation field met, by its number, where its
  // text is the one first met for them (else unknown).
  std::vector<int32_t> elevationFieldTenths_;
  bool readingFields_ = false;
  // Elevations by tenths of a metre from the lowest the field holds:
  // the value and the text first met for it.
  std::vector<double> elevations_;
  std::vector<uint64_t> elevationTexts_;
  std::vector<int16_t> rows_, columns_;
  // The lines, in chunks that never move.
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  size_t used_ = 0;  // bytes of the last chunk
  // The line before, while keeping and while taking.
  uint32_t lastLongitude_ = 0, lastLatitude_ = 0;
  int32_t lastTenths_ = 0;
  size_t readChunk_ = 0, readAt_ = 0, taken_ = 0;
};

}  // namespace dovrelt
