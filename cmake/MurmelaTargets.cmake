# Shared settings for the project's own targets (never applied to generated or outside code).
function(murmela_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(MURMELA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# murmela_add_test(NAME name SOURCES ... [LIBS ...] [QML] [ENV ...] [LABELS ...])
# Registers a Qt Test executable with CTest. Tests run offscreen unless an ENV entry says otherwise.
function(murmela_add_test)
  cmake_parse_arguments(T "QML" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  qt_add_executable(${T_NAME} ${T_SOURCES})
  murmela_target_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  if(T_QML)
    # The QML module's import and the tests' one set-up (tests/support).
    target_link_libraries(${T_NAME} PRIVATE murmela_quick_test)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_LOGGING_RULES=qt.qpa.*=false;${T_ENV}"
    LABELS "${T_LABELS}")
endfunction()

# Adds a folder's QML files to the client's QML module. Qt attaches the compile steps of these files only
# to a target of the calling folder, so one is made here to carry them; the QML type registration
# includes the folder's headers by bare name.
function(murmela_add_client_qml name)
  qt_target_qml_sources(murmela_client QML_FILES ${ARGN})
  set(_cache)
  foreach(_file IN LISTS ARGN)
    get_filename_component(_name ${_file} NAME_WE)
    list(APPEND _cache ${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache/murmela_client_${_name}_qml.cpp)
  endforeach()
  add_custom_target(murmela_client_${name}_qml DEPENDS ${_cache})
  add_dependencies(murmela_client murmela_client_${name}_qml)
  target_include_directories(murmela_client PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
