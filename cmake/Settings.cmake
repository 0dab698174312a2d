# One INTERFACE target carries the project-wide compiler settings; every target links it.
add_library(sorvana_settings INTERFACE)
target_compile_features(sorvana_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(sorvana_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wformat=2 -Wimplicit-fallthrough)
  target_compile_definitions(sorvana_settings INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>
    _GLIBCXX_ASSERTIONS)
  target_compile_options(sorvana_settings INTERFACE -fstack-protector-strong)
  if(SORVANA_WERROR)
    target_compile_options(sorvana_settings INTERFACE -Werror)
  endif()
  if(SORVANA_SANITIZE)
    target_compile_options(sorvana_settings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                                    -fno-omit-frame-pointer)
    target_link_options(sorvana_settings INTERFACE -fsanitize=address,undefined)
  endif()
endif()

# Qt code keeps string conversions explicit.
set(SORVANA_QT_DEFINITIONS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING QT_STRICT_ITERATORS)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# Adds every .cpp of a layer folder, so new files need no edit here.
function(sorvana_layer_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

if(SORVANA_BUILD_FUZZ)
  # Instrument the libraries too, so the fuzzers see coverage and memory errors inside them.
  # UBSan findings abort, so that the fuzzer records them as crashes instead of printing and going on.
  target_compile_options(sorvana_settings INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(sorvana_settings INTERFACE -fsanitize=address,undefined)
endif()
