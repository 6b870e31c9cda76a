# Stages the start page of a test build (VERBOLT_AUTOMATION): its script policy also allows
# evaluating text, which WebDriver needs to run the end-to-end tests' page scripts. The page
# itself, and every other build, allows only the page's own script files.
#   cmake -DSOURCE=interface/index.html -DTARGET=www/index.html -P StageTestPage.cmake

file(READ ${SOURCE} _page)
set(_strict "script-src 'self';")
string(FIND "${_page}" "${_strict}" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "${SOURCE} has no \"${_strict}\" in its content security policy")
endif()
string(REPLACE "${_strict}" "script-src 'self' 'unsafe-eval';" _page "${_page}")
file(WRITE ${TARGET} "${_page}")
