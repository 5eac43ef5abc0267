// A test-only program that drives the real console on the real backend, for
// tests that run it in a terminal (tmux) or with piped input and output.
//
//   console_probe RECORD [STEP...]
//
// Steps (texts are UTF-8 and shown as Shift-JIS; "\r" and "\n" in them are
// CR and LF):
//   write:TEXT    writes TEXT to the console
//   read:PROMPT   writes PROMPT, reads one line; records "line:" + its bytes
//   key:TEXT      waits for any key with TEXT; records "key"
//   lines:N       writes N rows "L01" ...
//   pump:MS       computes for MS milliseconds, handling messages the way the
//                 statement hook does; records "pump done", "pump quit" or
//                 "pump break"
// Without steps it runs the opening of the conversion dialogue.
//
// Every record is one line appended to RECORD at once (Shift-JIS bytes as
// read); the run ends with "end", or "break" (the break procedure), "gone"
// (the window went away during a wait), or "error CODE LOCATION".
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/break_request.hpp"
#include "console/console_window.hpp"
#include "console/run_seams.hpp"
#include "platform/console_encoding.hpp"
#include "values/runtime_error.hpp"

namespace {

using dovrelt::ConsoleWindow;

const char* g_record = nullptr;

void Record(const std::string& text) {
  int fd = ::open(g_record, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  std::string line = text + "\n";
  ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

[[noreturn]] void OnBreak() {
  Record("break");
  std::exit(0);
}

[[noreturn]] void OnWindowGone() {
  Record("gone");
  std::exit(0);
}

std::string ShiftJis(const std::string& utf8) {
  static dovrelt::ConsoleEncoding encoding;
  std::string unescaped;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\\' && i + 1 < utf8.size() && (utf8[i + 1] == 'r' || utf8[i + 1] == 'n')) {
      unescaped += utf8[++i] == 'r' ? '\r' : '\n';
    } else {
      unescaped += utf8[i];
    }
  }
  std::string out;
  encoding.TextToShiftJis(unescaped.data(), unescaped.size(), out);
  return out;
}

void Write(ConsoleWindow& window, const std::string& utf8) {
  std::string bytes = ShiftJis(utf8);
  window.Write(bytes.data(), bytes.size());
}

void Read(ConsoleWindow& window, const std::string& prompt) {
  Write(window, prompt);
  char buffer[256];
  size_t length = 0;
  if (window.ReadLine(buffer, 255, &length) != dovrelt::LineRead::Taken) window.EndRunWindowGone();
  Record("line:" + std::string(buffer, length));
}

void Key(ConsoleWindow& window, const std::string& text) {
  std::string bytes = ShiftJis(text);
  window.WaitForAnyKey(bytes.data(), bytes.size());
  Record("key");
}

long Milliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000L + now.tv_nsec / 1000000L;
}

// A computation: statements that take about a millisecond each, with the
// hook's message handling on every 11th and its break test on every one.
void Pump(ConsoleWindow& window, long milliseconds) {
  long end = Milliseconds() + milliseconds;
  for (int statement = 0; Milliseconds() < end; ++statement) {
    if (statement % 11 == 0 && window.HandleWaitingMessages()) {
      Record("pump quit");
      return;
    }
    if (dovrelt::TakeBreakRequest()) {
      Record("pump break");
      return;
    }
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
  Record("pump done");
}

void Dialogue(ConsoleWindow& window) {
  Write(window, "国土地理院５０ｍメッシュ標高\r\n");
  Write(window, "　→　傾斜（傾斜，方向，ラプラシアン）mapinfo　計算・変換\r\n");
  Read(window, "ＣＤドライブ（ 例　r: ）");
  Write(window, "切り出す範囲を指定してください\r\n");
  Write(window, "緯度方向最大0.167(0.10程度)　経度方向最大0.25(0.15程度)を目安にしてください。\r\n");
  Read(window, "ymax（緯度方向北側，十進数で）? ");
  Key(window, "\r\n任意のキーを押してください");
}

void Step(ConsoleWindow& window, const std::string& step) {
  size_t colon = step.find(':');
  std::string name = step.substr(0, colon);
  std::string argument = colon == std::string::npos ? "" : step.substr(colon + 1);
  if (name == "write") {
    Write(window, argument);
  } else if (name == "read") {
    Read(window, argument);
  } else if (name == "key") {
    Key(window, argument);
  } else if (name == "lines") {
    int count = std::atoi(argument.c_str());
    for (int i = 1; i <= count; ++i) {
      char line[16];
      std::snprintf(line, sizeof line, "L%02d\r\n", i);
      Write(window, line);
    }
  } else if (name == "pump") {
    Pump(window, std::atol(argument.c_str()));
  } else {
    Record("unknown step " + step);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: console_probe RECORD [STEP...]\n");
    return 2;
  }
  g_record = argv[1];
  dovrelt::SetBreakProcedureRoutine(&OnBreak);
  dovrelt::SetWindowGoneRoutine(&OnWindowGone);
  std::unique_ptr<ConsoleWindow> window = dovrelt::OpenConsoleWindow("console_probe");
  try {
    if (argc == 2) {
      Dialogue(*window);
    } else {
      for (int i = 2; i < argc; ++i) Step(*window, argv[i]);
    }
  } catch (const dovrelt::RaisedError& e) {
    char text[48];
    std::snprintf(text, sizeof text, "error %u 0x%X", e.code(), e.location());
    Record(text);
    return 0;
  }
  Record("end");
  return 0;
}
