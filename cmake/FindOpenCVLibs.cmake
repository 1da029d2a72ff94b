# Finds the OpenCV modules VoradoRiva uses (core, imgproc, imgcodecs, videoio)
# without OpenCV's own CMake package, which Debian ships only with the
# all-modules development package. Defines OpenCVLibs::OpenCVLibs.
find_path(OpenCVLibs_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
set(OpenCVLibs_LIBRARIES)
set(_ocv_missing)
foreach(_module core imgproc imgcodecs videoio)
  find_library(OpenCVLibs_${_module}_LIBRARY NAMES opencv_${_module})
  if(OpenCVLibs_${_module}_LIBRARY)
    list(APPEND OpenCVLibs_LIBRARIES ${OpenCVLibs_${_module}_LIBRARY})
  else()
    list(APPEND _ocv_missing OpenCVLibs_${_module}_LIBRARY)
  endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVLibs REQUIRED_VARS OpenCVLibs_INCLUDE_DIR OpenCVLibs_LIBRARIES ${_ocv_missing})

if(OpenCVLibs_FOUND AND NOT TARGET OpenCVLibs::OpenCVLibs)
  add_library(OpenCVLibs::OpenCVLibs INTERFACE IMPORTED)
  set_target_properties(OpenCVLibs::OpenCVLibs PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${OpenCVLibs_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${OpenCVLibs_LIBRARIES}")
endif()
