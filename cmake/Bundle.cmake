# The application bundle's Info.plist and icon. The identifier is the domain under which Qt already
# keeps the preferences on a Mac (organisation "Sorvana", application "Sorvana" become
# ~/Library/Preferences/com.sorvana.Sorvana.plist), so `defaults read com.sorvana.Sorvana` finds them.
set(SORVANA_BUNDLE_IDENTIFIER "com.sorvana.Sorvana")
set(SORVANA_INFO_PLIST "${PROJECT_SOURCE_DIR}/cmake/Info.plist.in")
set(SORVANA_ICON_SOURCE "${PROJECT_SOURCE_DIR}/resources/icon/sorvana-1024.png")
set(SORVANA_ICON_FILE "Sorvana.icns")

# What CMake fills into the Info.plist template, as MACOSX_BUNDLE_<name>; besides these the template
# names MACOSX_BUNDLE_EXECUTABLE_NAME, which CMake sets itself, and CMAKE_OSX_DEPLOYMENT_TARGET.
set(SORVANA_BUNDLE_FIELDS
  BUNDLE_NAME "Sorvana"
  GUI_IDENTIFIER "${SORVANA_BUNDLE_IDENTIFIER}"
  SHORT_VERSION_STRING "${PROJECT_VERSION}"
  BUNDLE_VERSION "${PROJECT_VERSION}"
  ICON_FILE "${SORVANA_ICON_FILE}")

# Makes `target` (a MACOSX_BUNDLE executable) use the template with the fields above.
function(sorvana_bundle_properties target)
  set_target_properties(${target} PROPERTIES MACOSX_BUNDLE ON MACOSX_BUNDLE_INFO_PLIST "${SORVANA_INFO_PLIST}")
  set(fields ${SORVANA_BUNDLE_FIELDS})
  while(fields)
    list(POP_FRONT fields name value)
    set_target_properties(${target} PROPERTIES MACOSX_BUNDLE_${name} "${value}")
  endwhile()
endfunction()

# Writes the Info.plist that a bundle of an executable named `executable` gets, to `output`, as
# CMake fills it when it writes a bundle: for the tests of a build that makes no bundle.
function(sorvana_write_info_plist executable output)
  set(MACOSX_BUNDLE_EXECUTABLE_NAME "${executable}")
  set(fields ${SORVANA_BUNDLE_FIELDS})
  while(fields)
    list(POP_FRONT fields name value)
    set(MACOSX_BUNDLE_${name} "${value}")
  endwhile()
  configure_file("${SORVANA_INFO_PLIST}" "${output}")
endfunction()
