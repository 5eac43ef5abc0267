# The console window of the Windows build: its sources in platform/windows/
# (the files named win32_window* and win32_message_box, and the console
# signals its break key goes through) and the system
# libraries they need. Included by the Windows build and by the window
# probe's own small project (tests/windows_window/).
set(DOVRELT_WINDOW_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
set(DOVRELT_WINDOW_SOURCES
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_backend.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_paint.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_keys.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_clipboard.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_window_text.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/win32_message_box.cpp
  # The break key from the console the process was started from goes the
  # console signals' one way.
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/windows/windows_console_signals.cpp
  ${DOVRELT_WINDOW_SOURCE_DIR}/platform/console_signal_flags.cpp)
set(DOVRELT_WINDOW_LIBRARIES user32 gdi32 imm32)

# In the program's own build (after its layers are made): the Windows
# platform layer takes the window's files with the rest of platform/windows/
# and links the system libraries they need.
if(TARGET platform AND CMAKE_SYSTEM_NAME STREQUAL "Windows")
  target_link_libraries(platform PUBLIC ${DOVRELT_WINDOW_LIBRARIES})
endif()
