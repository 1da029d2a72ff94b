# Icon, version information and manifest of the Windows executable.
# vr_add_windows_resources(<target>) adds VoradoRiva.rc to the target.
# Include it at file scope (it enables the resource compiler).
enable_language(RC)
set(VR_WINDOWS_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

function(vr_add_windows_resources target)
  # data/project.toml is the one source of the version; the header is written
  # by a small tool built on core's reader, the one the program uses.
  set(version_file ${CMAKE_SOURCE_DIR}/data/project.toml)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/windows_resources)
  if(NOT TARGET vr_version_header)
    add_executable(vr_version_header ${VR_WINDOWS_PACKAGING_DIR}/version_header.cpp)
    target_link_libraries(vr_version_header PRIVATE voradoriva_core voradoriva_options)
  endif()
  set(run_tool vr_version_header)
  set(drive "")
  if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX AND VR_WINE)
    # Under Wine, in a prefix of its own: the tests' prefix is made afresh by
    # the test command, after the build. Wine maps the Unix root to Z:.
    set(run_tool /usr/bin/env WINEPREFIX=${VR_WINEPREFIX}-tools WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
                 ${VR_WINE} $<TARGET_FILE:vr_version_header>)
    set(drive "Z:")
  endif()
  add_custom_command(
    OUTPUT ${generated}/voradoriva_version.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
    COMMAND ${run_tool} ${drive}${version_file} ${drive}${generated}/voradoriva_version.h
    DEPENDS vr_version_header ${version_file}
    VERBATIM)

  set(rc ${VR_WINDOWS_PACKAGING_DIR}/VoradoRiva.rc)
  target_sources(${target} PRIVATE ${rc})
  # The icon comes from data/, the manifest from here, the version header from the build.
  set_source_files_properties(${rc} PROPERTIES
    INCLUDE_DIRECTORIES "${generated};${VR_WINDOWS_PACKAGING_DIR};${CMAKE_SOURCE_DIR}/data"
    OBJECT_DEPENDS "${generated}/voradoriva_version.h;${VR_WINDOWS_PACKAGING_DIR}/VoradoRiva.manifest;${CMAKE_SOURCE_DIR}/data/velmor_tool_icon.ico")
  if(MSVC)
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
