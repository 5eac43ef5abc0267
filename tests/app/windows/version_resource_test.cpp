// The version resource of dovrelt.exe and of dovrelt-messages.dll, as
// Explorer reads it (GetFileVersionInfoW, VerQueryValueW): the version in
// numbers and in text is the one that `dovrelt.exe --version` prints.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/windows/build_folder.hpp"
#include "support/windows/windows_child_process.hpp"

namespace dovrelt {
namespace {

using testing_support::BuildFolder;
using testing_support::WindowsChild;

// A part the resource lacks leaves its field empty or 0 while found stays true, so the gap shows
// up as a mismatch in the test's comparisons.
struct VersionResource {
  bool found = false;
  std::string fixed;  // "major.minor.patch.build" of VS_FIXEDFILEINFO
  DWORD fileType = 0;
  std::string fileVersion, productVersion, productName, originalFilename;
};

// Each unit from 0x80 up becomes one '?', so a non-ASCII character in a resource string shows up
// as a mismatch against the plain expected text. The input must end in a zero.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

VersionResource ReadVersionResource(const std::wstring& file) {
  VersionResource resource;
  DWORD ignored = 0;
  // A size of 0 means that no version data could be had for the file; found then stays false.
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return resource;
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return resource;
  resource.found = true;
  void* value = nullptr;
  UINT length = 0;
  // For the root block the length is in bytes. The pointer returned leads into data, so nothing
  // taken from it may outlive that vector.
  if (VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{HIWORD(info->dwFileVersionMS)},
                  unsigned{LOWORD(info->dwFileVersionMS)}, unsigned{HIWORD(info->dwFileVersionLS)},
                  unsigned{LOWORD(info->dwFileVersionLS)});
    resource.fixed = text;
    resource.fileType = info->dwFileType;
    EXPECT_EQ(info->dwFileVersionMS, info->dwProductVersionMS);
    EXPECT_EQ(info->dwFileVersionLS, info->dwProductVersionLS);
  }
  // The strings of the first translation the resource declares.
  struct Translation {
    WORD language, codePage;
  };
  Translation* translations = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation)) {
    return resource;
  }
  wchar_t block[64];
  // String tables are named by language and code page, four hex digits each: 0x0409 with 0x04b0
  // gives \StringFileInfo\040904b0\.
  std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].language, translations[0].codePage);
  auto text = [&](const wchar_t* name) {
    std::wstring path = std::wstring(block) + name;
    void* found = nullptr;
    UINT chars = 0;
    // Here the length counts characters, not bytes. A missing or empty string comes back as "".
    if (!VerQueryValueW(data.data(), path.c_str(), &found, &chars) || chars == 0) return std::string();
    return Narrow(static_cast<const wchar_t*>(found));
  };
  resource.fileVersion = text(L"FileVersion");
  resource.productVersion = text(L"ProductVersion");
  resource.productName = text(L"ProductName");
  resource.originalFilename = text(L"OriginalFilename");
  return resource;
}

// "1.0.0" from "dovrelt 1.0.0\r\n".
std::string VersionOfTheProgram() {
  WindowsChild program((BuildFolder() / "dovrelt.exe").string(), {"--version"});
  program.CloseInput();
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
  EXPECT_EQ(0u, program.Finish(60000));
  std::string line = program.output;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  EXPECT_EQ(0u, line.rfind("dovrelt ", 0)) << line;
  // The prefix is 8 characters long. A shorter line gives "", since substr would throw past its
  // end, and the caller's ASSERT stops on the empty version.
  return line.size() > 8 ? line.substr(8) : std::string();
}

TEST(VersionResource, ProgramAndMessageLibraryCarryTheVersionThatVersionPrints) {
  const std::string version = VersionOfTheProgram();
  ASSERT_FALSE(version.empty());
  // The numbers: the version's own, a fourth 0 where it has only three.
  std::string quad = version;
  for (size_t dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots) quad += ".0";
  struct Case {
    const char* file;
    DWORD type;
  };
  for (const Case& c : {Case{"dovrelt.exe", VFT_APP}, Case{"dovrelt-messages.dll", VFT_DLL}}) {
    SCOPED_TRACE(c.file);
    const VersionResource resource = ReadVersionResource((BuildFolder() / c.file).wstring());
    // A failure here leaves the whole test, so the files after this one go unchecked.
    ASSERT_TRUE(resource.found);
    EXPECT_EQ(quad, resource.fixed);
    EXPECT_EQ(c.type, resource.fileType);
    EXPECT_EQ(version, resource.fileVersion);
    EXPECT_EQ(version, resource.productVersion);
    EXPECT_EQ("Dovrelt", resource.productName);
    EXPECT_EQ(c.file, resource.originalFilename);
  }
}

}  // namespace
}  // namespace dovrelt
