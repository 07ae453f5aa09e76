# The host's Java tools behind the face; included by each folder that builds on them (any order).
find_program(KORVA_HOST_JAVA java)
find_program(KORVA_HOST_JAVAC javac)
find_program(KORVA_HOST_JAR jar)
set(KORVA_HOST_JAVA_FOUND FALSE)
if(KORVA_HOST_JAVA AND KORVA_HOST_JAVAC AND KORVA_HOST_JAR)
  set(KORVA_HOST_JAVA_FOUND TRUE)
endif()
