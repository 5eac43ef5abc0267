# The Windows release, beside the cross build: the version resource of the
# program and of its message DLL, the installer and the portable zip, all of
# the project's one version (PROJECT_VERSION, which --version prints and
# debian/changelog carries), and their tests under Wine.
#
#   cmake --build build-windows --target installer      dovrelt-<version>-windows-x64-setup.exe
#   cmake --build build-windows --target portable-zip   dovrelt-<version>-windows-x64.zip
#
# The installer is made with NSIS's makensis (Debian: nsis), the zip with
# CMake's own archiver. Included at the end of the top-level CMakeLists.txt;
# nothing happens outside the Windows build.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  return()
endif()

set(dovrelt_packaging_dir ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows)
get_filename_component(dovrelt_packaging_dir ${dovrelt_packaging_dir} ABSOLUTE)
set(dovrelt_version_rc_in ${CMAKE_CURRENT_LIST_DIR}/windows_version.rc.in)

# --- Version resources -------------------------------------------------------

enable_language(RC)
set(DOVRELT_RC_PATCH ${PROJECT_VERSION_PATCH})
if(DOVRELT_RC_PATCH STREQUAL "")
  set(DOVRELT_RC_PATCH 0)
endif()

# dovrelt_version_resource(<target> <file name> <VFT_APP|VFT_DLL> <description>)
function(dovrelt_version_resource target file_name file_type description)
  set(DOVRELT_RC_FILE_NAME ${file_name})
  set(DOVRELT_RC_FILE_TYPE ${file_type})
  set(DOVRELT_RC_DESCRIPTION ${description})
  get_filename_component(DOVRELT_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}_version.rc)
  configure_file(${dovrelt_version_rc_in} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

dovrelt_version_resource(dovrelt dovrelt.exe VFT_APP
  "Dovrelt: 国土地理院５０ｍメッシュ標高 → 傾斜・方向・ラプラシアン MapInfo 変換")
if(TARGET dovrelt-messages)
  dovrelt_version_resource(dovrelt-messages dovrelt-messages.dll VFT_DLL
    "Dovrelt: エラーメッセージ（日本語）")
endif()

# --- What the installer and the zip hold besides the two binaries ------------

# Texts for Windows: CR LF, so that every editor shows their lines.
set(dovrelt_release_docs ${CMAKE_BINARY_DIR}/release-docs)
configure_file(${dovrelt_packaging_dir}/README.txt ${dovrelt_release_docs}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/README.md ${dovrelt_release_docs}/README.md COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${dovrelt_release_docs}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
foreach(script set-message-folder.cmd remove-message-folder.cmd)
  configure_file(${dovrelt_packaging_dir}/${script} ${dovrelt_release_docs}/${script} @ONLY NEWLINE_STYLE CRLF)
endforeach()

set(dovrelt_release_name dovrelt-${PROJECT_VERSION}-windows-x64)
set(DOVRELT_INSTALLER ${CMAKE_BINARY_DIR}/${dovrelt_release_name}-setup.exe)
set(DOVRELT_PORTABLE_ZIP ${CMAKE_BINARY_DIR}/${dovrelt_release_name}.zip)

# --- The installer -------------------------------------------------------------

find_program(DOVRELT_MAKENSIS makensis)
if(DOVRELT_MAKENSIS)
  add_custom_command(OUTPUT ${DOVRELT_INSTALLER}
    COMMAND ${DOVRELT_MAKENSIS} -V2 -INPUTCHARSET UTF8
            -DVERSION=${PROJECT_VERSION}
            -DVERSION_QUAD=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${DOVRELT_RC_PATCH}.0
            -DPROGRAM=$<TARGET_FILE:dovrelt>
            -DMESSAGES=$<TARGET_FILE:dovrelt-messages>
            -DDOCS=${dovrelt_release_docs}
            -DOUTFILE=${DOVRELT_INSTALLER}
            ${dovrelt_packaging_dir}/dovrelt.nsi
    DEPENDS dovrelt dovrelt-messages ${dovrelt_packaging_dir}/dovrelt.nsi
            ${dovrelt_release_docs}/README.txt ${dovrelt_release_docs}/README.md ${dovrelt_release_docs}/LICENSE.txt
    COMMENT "Making ${dovrelt_release_name}-setup.exe"
    VERBATIM)
  add_custom_target(installer DEPENDS ${DOVRELT_INSTALLER})
else()
  add_custom_target(installer
    COMMAND ${CMAKE_COMMAND} -E echo "The installer needs makensis (Debian: nsis)."
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

# --- The portable zip ----------------------------------------------------------

# One folder of the release's name inside the zip, as a user unpacks it.
set(dovrelt_zip_stage ${CMAKE_BINARY_DIR}/release-zip)
set(dovrelt_zip_folder ${dovrelt_zip_stage}/${dovrelt_release_name})
set(dovrelt_zip_docs README.txt README.md LICENSE.txt set-message-folder.cmd remove-message-folder.cmd)
set(dovrelt_zip_doc_paths)
foreach(doc ${dovrelt_zip_docs})
  list(APPEND dovrelt_zip_doc_paths ${dovrelt_release_docs}/${doc})
endforeach()
add_custom_command(OUTPUT ${DOVRELT_PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${dovrelt_zip_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dovrelt_zip_folder}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:dovrelt> $<TARGET_FILE:dovrelt-messages>
          ${dovrelt_zip_doc_paths} ${dovrelt_zip_folder}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${DOVRELT_PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${dovrelt_zip_stage}
          ${CMAKE_COMMAND} -E tar cf ${DOVRELT_PORTABLE_ZIP} --format=zip ${dovrelt_release_name}
  DEPENDS dovrelt dovrelt-messages ${dovrelt_zip_doc_paths}
  COMMENT "Making ${dovrelt_release_name}.zip"
  VERBATIM)
add_custom_target(portable-zip DEPENDS ${DOVRELT_PORTABLE_ZIP})

# --- Tests under Wine, each in a Wine prefix of its own --------------------------

if(BUILD_TESTING)
  if(TARGET app_version_resource_test)
    target_link_libraries(app_version_resource_test PRIVATE version)
  endif()
  if(DOVRELT_MAKENSIS)
    add_test(NAME Installer.SilentInstallAndUninstall
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/windows/installer_test.sh
                     ${DOVRELT_INSTALLER} ${PROJECT_VERSION})
    set_tests_properties(Installer.SilentInstallAndUninstall PROPERTIES TIMEOUT 300)
  endif()
  add_test(NAME PortableZip.FindsItsTextsThroughTheSetting
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/windows/portable_zip_test.sh
                   ${DOVRELT_PORTABLE_ZIP} ${dovrelt_release_name})
  set_tests_properties(PortableZip.FindsItsTextsThroughTheSetting PROPERTIES TIMEOUT 300)
endif()
