# The script ravelsund.js: our sources in Script/src bundled with their npm
# packages by esbuild into the core library's resource bundle.
find_program(RAVELSUND_NODE node REQUIRED)
find_program(RAVELSUND_NPM npm REQUIRED)

set(_script_dir ${CMAKE_SOURCE_DIR}/Script)
set(_script_out ${RAVELSUND_CORE_BUNDLE}/ravelsund.js)
set(_script_stamp ${CMAKE_CURRENT_BINARY_DIR}/script-packages.stamp)
file(GLOB_RECURSE _script_sources CONFIGURE_DEPENDS ${_script_dir}/src/*.js)

# The locked packages: scripts/install-deps normally installed them already,
# and then this step leaves them as they are.
add_custom_command(OUTPUT ${_script_stamp}
  COMMAND ${CMAKE_COMMAND} -DDIR=${_script_dir} -DNPM=${RAVELSUND_NPM}
          -P ${CMAKE_SOURCE_DIR}/scripts/npm-ci-if-needed.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${_script_stamp}
  DEPENDS ${_script_dir}/package-lock.json ${_script_dir}/package.json
  COMMENT "Checking the npm packages of Script/"
  VERBATIM)

add_custom_command(OUTPUT ${_script_out}
  COMMAND ${RAVELSUND_NODE} ${_script_dir}/build.mjs ${_script_out}
  DEPENDS ${_script_sources} ${_script_dir}/build.mjs ${_script_stamp}
  WORKING_DIRECTORY ${_script_dir}
  COMMENT "Bundling ravelsund.js"
  VERBATIM)

add_custom_target(RavelsundCoreScript ALL DEPENDS ${_script_out})
add_dependencies(RavelsundCore RavelsundCoreScript)
