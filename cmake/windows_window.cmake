# The console window of the Windows build: its sources in platform/windows/
# (the files named win32_window* and win32_message_box) and the system
# libraries they need. Included by the Windows build and by the window
# probe's own small project (tests/windows_window/).
set(DOVRELT_WINDOW_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
set(DOVRELT_WINDOW_SOURCES
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_backend.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_paint.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_keys.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_clipboard.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_text.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_message_box.cpp)
set(DOVRELT_WINDOW_LIBRARIES user32 gdi32 imm32)
