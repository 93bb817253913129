# The host's function table: the QNA_ functions every subsystem calls the
# host through, looked up when the plug-in is attached.
list(APPEND KIV_CORE_SOURCES
  host_api/host_functions.cpp)
