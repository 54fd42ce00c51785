# The tree-sitter runtime and the grammars, compiled from the sources that npm
# put into Grammars/node_modules (installed with --ignore-scripts, so nothing of
# node-gyp runs), and the highlight queries copied into the bundle.

set(RAVELSUND_GRAMMAR_MODULES ${CMAKE_SOURCE_DIR}/Grammars/node_modules)
set(_ts_runtime ${RAVELSUND_GRAMMAR_MODULES}/tree-sitter/vendor/tree-sitter/lib)
if(NOT EXISTS ${_ts_runtime}/src/lib.c)
  find_program(NPM_PROGRAM npm)
  if(NPM_PROGRAM)
    message(STATUS "Grammars/node_modules is missing: running npm ci there")
    execute_process(COMMAND ${NPM_PROGRAM} ci --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/Grammars)
  endif()
  if(NOT EXISTS ${_ts_runtime}/src/lib.c)
    message(FATAL_ERROR "The grammar packages are missing: run scripts/install-deps")
  endif()
endif()

# Third-party C: no warnings of ours, no debug tables for the huge parse tables.
function(ravelsund_c_library target)
  add_library(${target} STATIC ${ARGN})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
                        C_STANDARD 11 C_EXTENSIONS OFF POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -w -g0)
endfunction()

ravelsund_c_library(TreeSitterRuntime ${_ts_runtime}/src/lib.c)
target_include_directories(TreeSitterRuntime PRIVATE ${_ts_runtime}/src PUBLIC ${_ts_runtime}/include)
target_compile_definitions(TreeSitterRuntime PRIVATE _POSIX_C_SOURCE=200112L _DEFAULT_SOURCE)

set(_m ${RAVELSUND_GRAMMAR_MODULES})
# target;source folder (holding parser.c and, where the grammar has one, scanner.c)
set(_grammars
  "TreeSitterTypeScript|${_m}/tree-sitter-typescript/typescript/src"
  "TreeSitterJavaScript|${_m}/tree-sitter-javascript/src"
  "TreeSitterCSS|${_m}/tree-sitter-css/src"
  "TreeSitterJSON|${_m}/tree-sitter-json/src"
  "TreeSitterHTML|${_m}/tree-sitter-html/src"
  "TreeSitterYAML|${_m}/@tree-sitter-grammars/tree-sitter-yaml/src"
  "TreeSitterXML|${_m}/@tree-sitter-grammars/tree-sitter-xml/xml/src"
  "TreeSitterSCSS|${_m}/tree-sitter-scss/src"
  "TreeSitterBash|${_m}/tree-sitter-bash/src"
  "TreeSitterTOML|${_m}/@tree-sitter-grammars/tree-sitter-toml/src")
set(RAVELSUND_GRAMMAR_TARGETS)
foreach(_entry IN LISTS _grammars)
  string(REPLACE "|" ";" _entry "${_entry}")
  list(GET _entry 0 _target)
  list(GET _entry 1 _dir)
  set(_sources ${_dir}/parser.c)
  if(EXISTS ${_dir}/scanner.c)
    list(APPEND _sources ${_dir}/scanner.c)
  endif()
  ravelsund_c_library(${_target} ${_sources})
  target_include_directories(${_target} PRIVATE ${_dir})
  list(APPEND RAVELSUND_GRAMMAR_TARGETS ${_target})
endforeach()

# Queries/<language>/<file>.scm in the bundle. Where one language's query builds
# on another's, the file is the upstream files joined in order (later patterns
# take precedence); our own additions live in Queries/ beside this file.
set(_own ${CMAKE_CURRENT_LIST_DIR}/Queries)
set(_js ${_m}/tree-sitter-javascript/queries)
set(_html ${_m}/tree-sitter-html/queries)
set(_queries
  "astro/highlights.scm|${_html}/highlights.scm"
  "astro/injections.scm|${_own}/astro/injections.scm"
  "typescript/highlights.scm|${_js}/highlights.scm|${_m}/tree-sitter-typescript/queries/highlights.scm"
  "typescript/injections.scm|${_js}/injections.scm"
  "javascript/highlights.scm|${_js}/highlights.scm|${_js}/highlights-jsx.scm|${_js}/highlights-params.scm"
  "javascript/injections.scm|${_js}/injections.scm"
  "css/highlights.scm|${_m}/tree-sitter-css/queries/highlights.scm"
  "json/highlights.scm|${_m}/tree-sitter-json/queries/highlights.scm"
  "html/highlights.scm|${_html}/highlights.scm"
  "html/injections.scm|${_html}/injections.scm"
  "yaml/highlights.scm|${_m}/@tree-sitter-grammars/tree-sitter-yaml/queries/highlights.scm"
  "yaml/injections.scm|${_own}/yaml/injections.scm"
  "xml/highlights.scm|${_m}/@tree-sitter-grammars/tree-sitter-xml/queries/xml/highlights.scm"
  "scss/highlights.scm|${_m}/tree-sitter-scss/node_modules/tree-sitter-css/queries/highlights.scm|${_m}/tree-sitter-scss/queries/highlights.scm"
  "bash/highlights.scm|${_m}/tree-sitter-bash/queries/highlights.scm"
  "toml/highlights.scm|${_m}/@tree-sitter-grammars/tree-sitter-toml/queries/highlights.scm")
set(_query_outputs)
foreach(_entry IN LISTS _queries)
  string(REPLACE "|" ";" _entry "${_entry}")
  list(POP_FRONT _entry _name)
  set(_output ${RAVELSUND_SYNTAX_BUNDLE}/Queries/${_name})
  string(REPLACE ";" "|" _inputs "${_entry}")
  add_custom_command(OUTPUT ${_output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_output} -DINPUTS=${_inputs} -DBASE=${RAVELSUND_GRAMMAR_MODULES}
            -P ${CMAKE_CURRENT_LIST_DIR}/JoinQueries.cmake
    DEPENDS ${_entry} ${CMAKE_CURRENT_LIST_DIR}/JoinQueries.cmake
    COMMENT "Query ${_name}" VERBATIM)
  list(APPEND _query_outputs ${_output})
endforeach()
add_custom_target(RavelsundSyntaxQueries ALL DEPENDS ${_query_outputs})
