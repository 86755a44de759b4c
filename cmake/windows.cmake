# The program as Windows users get it: included by app/CMakeLists.txt when
# building for Windows.
#
# - tavlora-aloha-import.exe, the window program (no console window of its
#   own), with the icon, the version information (file version = program
#   version) and the manifest (per-monitor DPI awareness, no administrator
#   rights); beside it the same program built as a console program,
#   tavlora-aloha-import.com, which a command prompt runs for
#   "tavlora-aloha-import import ..." (".com" comes before ".exe"), so that
#   the commands print where they were typed and a script gets their exit
#   status. Both read the same settings (the registry key is named after the
#   executable's name without its extension).
# - `cmake --install` puts beside them what they need: the Qt, libcurl,
#   libxml2, OpenSSL and libpq (PostgreSQL's client library) DLLs and
#   MinGW's runtime from the toolchain, the Windows platform plugin and
#   style, 7-Zip (7zz.exe), the query files, the
#   Auto-map dictionary and the Windows redirection file. The installer and
#   the portable zip are made of that folder (tools/windows/build.sh).

set(TAI_BUILD_NUMBER 2642)

# The icon from the program's SVG icon, at the sizes Windows shows.
find_program(TAI_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TAI_ICOTOOL icotool REQUIRED)
set(TAI_ICON_FILE ${CMAKE_CURRENT_BINARY_DIR}/tavlora-aloha-import.ico)
set(icon_pngs)
foreach(size IN ITEMS 16 24 32 48 64 128 256)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icon-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${TAI_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/desktop/tavlora-aloha-import.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/desktop/tavlora-aloha-import.svg VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_command(OUTPUT ${TAI_ICON_FILE}
  COMMAND ${TAI_ICOTOOL} -c -o ${TAI_ICON_FILE} ${icon_pngs}
  DEPENDS ${icon_pngs} VERBATIM)
add_custom_target(tai-windows-icon DEPENDS ${TAI_ICON_FILE})

set(TAI_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/desktop/windows/tavlora-aloha-import.manifest)
foreach(suffix IN ITEMS .exe .com)
  set(TAI_EXE_SUFFIX ${suffix})
  string(SUBSTRING ${suffix} 1 -1 kind)
  configure_file(${PROJECT_SOURCE_DIR}/desktop/windows/tavlora-aloha-import.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/tavlora-aloha-import-${kind}.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/tavlora-aloha-import-${kind}.rc PROPERTIES
    OBJECT_DEPENDS "${TAI_ICON_FILE};${TAI_MANIFEST_FILE}")
endforeach()

set_target_properties(tavlora-aloha-import PROPERTIES WIN32_EXECUTABLE ON)
target_sources(tavlora-aloha-import PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/tavlora-aloha-import-exe.rc)
add_dependencies(tavlora-aloha-import tai-windows-icon)

add_executable(tavlora-aloha-import-console main.cpp ${CMAKE_CURRENT_BINARY_DIR}/tavlora-aloha-import-com.rc)
set_target_properties(tavlora-aloha-import-console PROPERTIES OUTPUT_NAME tavlora-aloha-import SUFFIX .com)
target_link_libraries(tavlora-aloha-import-console PRIVATE taicommands taiapp taiappgui)
add_dependencies(tavlora-aloha-import-console tai-windows-icon)
# The window program links the console one's twin: building one builds both.
add_dependencies(tavlora-aloha-import tavlora-aloha-import-console)

# Installed as one folder: the programs and everything they load.
install(TARGETS tavlora-aloha-import tavlora-aloha-import-console RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/windows/tavlora-aloha-import.red DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/queries DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/common/binder/automap-words.txt DESTINATION .)
install(FILES ${TAI_ICON_FILE} DESTINATION .)
if(DEFINED ENV{TAI_WIN_PREFIX})
  set(TAI_WIN_PREFIX $ENV{TAI_WIN_PREFIX} CACHE PATH "The Windows toolchain's libraries")
endif()
if(DEFINED ENV{TAI_WIN_RUNTIME_DLL_DIR})
  set(TAI_WIN_RUNTIME_DLL_DIR $ENV{TAI_WIN_RUNTIME_DLL_DIR} CACHE PATH "MinGW's runtime DLLs")
endif()
if(TAI_WIN_PREFIX AND TAI_WIN_RUNTIME_DLL_DIR)
  install(FILES
      ${TAI_WIN_PREFIX}/bin/Qt6Core.dll ${TAI_WIN_PREFIX}/bin/Qt6Gui.dll ${TAI_WIN_PREFIX}/bin/Qt6Widgets.dll
      ${TAI_WIN_PREFIX}/bin/libcurl.dll ${TAI_WIN_PREFIX}/bin/libxml2.dll ${TAI_WIN_PREFIX}/bin/libcrypto-3-x64.dll
      ${TAI_WIN_PREFIX}/bin/libpq.dll ${TAI_WIN_PREFIX}/bin/libssl-3-x64.dll
      ${TAI_WIN_PREFIX}/bin/7zz.exe
    DESTINATION .)
  file(GLOB runtime_dlls ${TAI_WIN_RUNTIME_DLL_DIR}/*.dll)
  install(FILES ${runtime_dlls} DESTINATION .)
  install(FILES ${TAI_WIN_PREFIX}/plugins/platforms/qwindows.dll DESTINATION platforms)
  install(FILES ${TAI_WIN_PREFIX}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
endif()
