# Fails the build when the binary needs Qt's Gui or Widgets library.
execute_process(COMMAND readelf -d ${BINARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf cannot read ${BINARY}")
endif()
if(dynamic MATCHES "libQt5(Gui|Widgets)")
    message(FATAL_ERROR "${BINARY} links Qt Gui or Widgets; tavro-cli must run on Qt Core alone")
endif()
