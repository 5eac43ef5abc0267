# The console window of the Windows build: its sources are the files of
# platform/windows/ named win32_window* and win32_message_box (with the rest
# of that folder in the Windows platform layer); here are the system
# libraries they need. The window probe (tests/windows_window/) is built
# from the same layer targets.
set(DOVRELT_WINDOW_LIBRARIES user32 gdi32 imm32)

# In the program's own build (after its layers are made): the Windows
# platform layer links the system libraries the window's files need.
if(TARGET platform AND CMAKE_SYSTEM_NAME STREQUAL "Windows")
  target_link_libraries(platform PUBLIC ${DOVRELT_WINDOW_LIBRARIES})
endif()
