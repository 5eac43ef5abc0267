// Reads the clipboard from the Windows side, for the window tests:
//
//   clipboard_reader TEXT_FILE UNICODE_FILE [PICTURE_FILE]
//   clipboard_reader --hold SECONDS
//
// writes the CF_TEXT bytes as they are to TEXT_FILE, the CF_UNICODETEXT
// text as UTF-8 to UNICODE_FILE, and prints "picture WIDTH HEIGHT" when the
// clipboard holds a picture (none: "picture none"), and "codepage N", the
// process's ANSI code page. With PICTURE_FILE, the picture (32 or 24 bits a
// pixel) is written there as a binary PPM. With --hold, it keeps the
// clipboard open for that long (prints "holding" once it has it), so that
// nobody else can open it. Exit status 1 when the
// clipboard cannot be opened or holds no text.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool WriteFile(const char* path, const void* data, size_t count) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  bool ok = std::fwrite(data, 1, count, file) == count;
  return std::fclose(file) == 0 && ok;
}

// The DIB's pixels, top row first, as RGB.
void WritePicture(const char* path, const BITMAPINFOHEADER* header) {
  const long width = header->biWidth;
  const long height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  const int bytesPerPixel = header->biBitCount / 8;
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return;
  const auto* base = reinterpret_cast<const unsigned char*>(header) + header->biSize;
  if (header->biCompression == BI_BITFIELDS) base += 3 * sizeof(DWORD);
  const long stride = (width * bytesPerPixel + 3) / 4 * 4;
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (long row = 0; row < height; ++row) {
    long source = header->biHeight < 0 ? row : height - 1 - row;
    const unsigned char* pixel = base + source * stride;
    for (long x = 0; x < width; ++x, pixel += bytesPerPixel) {
      ppm += static_cast<char>(pixel[2]);
      ppm += static_cast<char>(pixel[1]);
      ppm += static_cast<char>(pixel[0]);
    }
  }
  WriteFile(path, ppm.data(), ppm.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
    if (!OpenClipboard(nullptr)) return 1;
    std::printf("holding\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2]) * 1000));
    CloseClipboard();
    return 0;
  }
  if (argc != 3 && argc != 4) return 2;
  bool open = false;
  for (int attempt = 0; attempt < 50 && !(open = OpenClipboard(nullptr) != 0); ++attempt) Sleep(20);
  if (!open) return 1;
  int status = 0;
  HANDLE text = GetClipboardData(CF_TEXT);
  const char* bytes = text ? static_cast<const char*>(GlobalLock(text)) : nullptr;
  if (bytes) {
    WriteFile(argv[1], bytes, std::strlen(bytes));
    GlobalUnlock(text);
  } else {
    status = 1;
  }
  HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
  const wchar_t* wide = unicode ? static_cast<const wchar_t*>(GlobalLock(unicode)) : nullptr;
  if (wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
    WriteFile(argv[2], utf8.data(), std::strlen(utf8.c_str()));
    GlobalUnlock(unicode);
  } else {
    status = 1;
  }
  HANDLE picture = GetClipboardData(CF_DIB);
  const auto* header = picture ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(picture)) : nullptr;
  if (header) {
    std::printf("picture %ld %ld\n", static_cast<long>(header->biWidth), static_cast<long>(header->biHeight));
    if (argc == 4) WritePicture(argv[3], header);
    GlobalUnlock(picture);
  } else {
    std::printf("picture none\n");
  }
  CloseClipboard();
  std::printf("codepage %u\n", GetACP());
  return status;
}
