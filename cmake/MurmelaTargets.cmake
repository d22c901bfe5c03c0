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

# murmela_add_client_module(NAME name URI uri [LINKS targets...] [SOURCES files...] [QML files...]
#                           [SINGLETONS qml files...] [PLUGIN_SOURCE file])
# One folder of the client: a static library "murmela_<name>" that is also the QML module <uri>. LINKS are
# the lower layers it builds on; the allowed edges between folders are checked by tst_layering.
# Headers are included as "<folder>/<file>.h" from client/; the QML type registration includes the
# folder's own headers by bare name, hence the private include path. A PLUGIN_SOURCE replaces the generated
# plugin class (named <uri without dots>Plugin) when the module must set up each engine that imports it.
function(murmela_add_client_module)
  cmake_parse_arguments(M "" "NAME;URI;PLUGIN_SOURCE" "LINKS;SOURCES;QML;SINGLETONS" ${ARGN})
  set(target murmela_${M_NAME})
  string(REPLACE "." "/" _dir ${M_URI})
  string(REPLACE "." "" _class ${M_URI})
  if(M_SINGLETONS)
    set_source_files_properties(${M_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
  endif()
  set(_imports)
  foreach(_link IN LISTS M_LINKS)
    get_target_property(_uri ${_link} MURMELA_QML_URI)
    if(_uri)
      list(APPEND _imports ${_uri})
    endif()
  endforeach()
  set(_plugin_options)
  if(M_PLUGIN_SOURCE)
    set(_plugin_options NO_GENERATE_PLUGIN_SOURCE)
  endif()
  qt_add_library(${target} STATIC)
  qt_add_qml_module(${target}
    URI ${M_URI}
    VERSION 1.0
    RESOURCE_PREFIX /
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${_dir}
    CLASS_NAME ${_class}Plugin
    NO_PLUGIN_OPTIONAL
    ${_plugin_options}
    DEPENDENCIES QtQuick ${_imports}
    SOURCES ${M_SOURCES}
    QML_FILES ${M_QML} ${M_SINGLETONS}
  )
  murmela_target_defaults(${target})
  if(M_PLUGIN_SOURCE)
    target_sources(${target}plugin PRIVATE ${M_PLUGIN_SOURCE})
    murmela_target_defaults(${target}plugin)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/client PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick ${M_LINKS})
  set_target_properties(${target} PROPERTIES MURMELA_QML_URI ${M_URI})
  murmela_add_qmllint_test(${M_NAME} ${M_URI} ${M_QML} ${M_SINGLETONS})
  # The program and the tests import every module's static plugin once (client/app).
  set_property(GLOBAL APPEND PROPERTY MURMELA_QML_PLUGINS ${target}plugin)
  set_property(GLOBAL APPEND PROPERTY MURMELA_QML_PLUGIN_CLASSES ${_class}Plugin)
endfunction()

# The checks of qmllint that hold without false alarms on Qt 6.4 (imports, unused imports, signal handler
# parameters, required properties, aliases, deprecations), run over one module's QML against the modules
# as built. Types and unqualified names are left out: Qt 6.4 cannot see through the context's singletons.
set(MURMELA_QMLLINT_LEVELS
  --import warning --unused-imports warning --signal warning --required warning --alias warning
  --deprecated warning --with warning --inheritance-cycle warning
  --unqualified disable --type disable --property disable --compiler disable --controls-sanity disable
  --deferred-property-id disable --multiline-strings disable --plugin disable)

function(murmela_add_qmllint_test name uri)
  set(_files ${ARGN})
  if(NOT _files OR NOT TARGET Qt6::qmllint OR NOT TARGET Qt6::qtpaths)
    return()
  endif()
  if(NOT MURMELA_QT_QML_DIR)
    get_target_property(_qtpaths Qt6::qtpaths LOCATION)
    execute_process(COMMAND ${_qtpaths} --query QT_INSTALL_QML OUTPUT_VARIABLE _qml_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(MURMELA_QT_QML_DIR ${_qml_dir} CACHE INTERNAL "The Qt installation's QML modules")
  endif()
  string(REPLACE "." "_" _uri_underscored ${uri})
  set(_rcc ${CMAKE_CURRENT_BINARY_DIR}/.rcc)
  add_test(NAME qmllint_${name}
    COMMAND $<TARGET_FILE:Qt6::qmllint> --bare -I ${CMAKE_BINARY_DIR}/qml -I ${MURMELA_QT_QML_DIR}
            ${MURMELA_QMLLINT_LEVELS}
            --resource ${_rcc}/qmake_${_uri_underscored}.qrc --resource ${_rcc}/murmela_${name}_raw_qml_0.qrc
            ${_files}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(qmllint_${name} PROPERTIES LABELS style TIMEOUT 120)
endfunction()
