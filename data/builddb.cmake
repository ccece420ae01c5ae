# Feeds the SQL files, in order, to sqlite3 as one transaction; any error fails
# the build instead of leaving a half-filled database.
set(script ".bail on\nBEGIN;\n")
foreach(f ${SOURCES})
    string(APPEND script ".read '${f}'\n")
endforeach()
string(APPEND script "COMMIT;\n")
file(WRITE ${OUT}.sql "${script}")
execute_process(COMMAND ${SQLITE3} ${OUT} INPUT_FILE ${OUT}.sql RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE ${OUT}.sql)
if(NOT rc EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "sqlite3 failed: ${err}")
endif()
