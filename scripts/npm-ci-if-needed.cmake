# Runs `npm ci` in DIR unless its node_modules already matches the lockfile,
# as after scripts/install-deps: npm writes node_modules/.package-lock.json,
# which is then newer than package-lock.json. So a build step never installs
# a folder's packages a second time, and a fresh clone without install-deps
# still gets them.
#   cmake -DDIR=<folder> -DNPM=<npm> [-DIGNORE_SCRIPTS=ON] -P npm-ci-if-needed.cmake
set(_lock ${DIR}/package-lock.json)
set(_stamp ${DIR}/node_modules/.package-lock.json)
if(EXISTS ${_stamp} AND NOT ${_lock} IS_NEWER_THAN ${_stamp})
  return()
endif()
set(_args ci --no-audit --no-fund --loglevel=error)
if(IGNORE_SCRIPTS)
  list(APPEND _args --ignore-scripts)
endif()
message(STATUS "npm ci in ${DIR}")
execute_process(COMMAND ${NPM} ${_args} WORKING_DIRECTORY ${DIR} RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "npm ci in ${DIR} failed (${_result})")
endif()
file(TOUCH ${_stamp})
