# The script ravelsund.js: our sources in Script/src bundled with their npm
# packages by esbuild into the core library's resource bundle.
find_program(RAVELSUND_NODE node REQUIRED)
find_program(RAVELSUND_NPM npm REQUIRED)

set(_script_dir ${CMAKE_SOURCE_DIR}/Script)
set(_script_out ${RAVELSUND_CORE_BUNDLE}/ravelsund.js)
set(_script_stamp ${_script_dir}/node_modules/.package-lock.json)
file(GLOB_RECURSE _script_sources CONFIGURE_DEPENDS ${_script_dir}/src/*.js)

# The locked packages; scripts/install-deps normally did this already, and
# then nothing is fetched again.
add_custom_command(OUTPUT ${_script_stamp}
  COMMAND ${RAVELSUND_NPM} ci --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${_script_stamp}
  DEPENDS ${_script_dir}/package-lock.json ${_script_dir}/package.json
  WORKING_DIRECTORY ${_script_dir}
  COMMENT "npm ci in Script/"
  VERBATIM)

add_custom_command(OUTPUT ${_script_out}
  COMMAND ${RAVELSUND_NODE} ${_script_dir}/build.mjs ${_script_out}
  DEPENDS ${_script_sources} ${_script_dir}/build.mjs ${_script_stamp}
  WORKING_DIRECTORY ${_script_dir}
  COMMENT "Bundling ravelsund.js"
  VERBATIM)

add_custom_target(RavelsundCoreScript ALL DEPENDS ${_script_out})
add_dependencies(RavelsundCore RavelsundCoreScript)
