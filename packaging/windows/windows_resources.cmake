# Icon, version information and manifest of the Windows executable.
# vr_add_windows_resources(<target>) adds VoradoRiva.rc to the target.
# Include it at file scope (it enables the resource compiler).
enable_language(RC)
set(VR_WINDOWS_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

function(vr_add_windows_resources target)
  # The version record is the one source of the version.
  set(version_file ${CMAKE_SOURCE_DIR}/data/project.toml)
  file(STRINGS ${version_file} version_line REGEX "^[ \t]*version[ \t]*=")
  string(REGEX MATCH "\"([^\"]*)\"" _ "${version_line}")
  set(VR_VERSION_TEXT "${CMAKE_MATCH_1}")
  if(NOT VR_VERSION_TEXT)
    set(VR_VERSION_TEXT "0.0.0")
  endif()
  string(REGEX MATCH "^([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?" _ "${VR_VERSION_TEXT}")
  set(VR_VERSION_MAJOR 0)
  set(VR_VERSION_MINOR 0)
  set(VR_VERSION_PATCH 0)
  if(CMAKE_MATCH_1)
    set(VR_VERSION_MAJOR ${CMAKE_MATCH_1})
  endif()
  if(CMAKE_MATCH_3)
    set(VR_VERSION_MINOR ${CMAKE_MATCH_3})
  endif()
  if(CMAKE_MATCH_5)
    set(VR_VERSION_PATCH ${CMAKE_MATCH_5})
  endif()
  set(VR_FILE_FLAGS 0)
  if(VR_VERSION_TEXT MATCHES "^[0-9]+(\\.[0-9]+)*(a|b|rc)[0-9]+$")
    set(VR_FILE_FLAGS VS_FF_PRERELEASE)
  endif()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/windows_resources)
  configure_file(${VR_WINDOWS_PACKAGING_DIR}/voradoriva_version.h.in ${generated}/voradoriva_version.h @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${version_file})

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
