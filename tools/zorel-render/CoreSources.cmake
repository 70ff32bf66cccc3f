# The parts of zorel-render that need no plug-in, no message loop and no
# display. The unit tests compile these same files.
set(ZOREL_RENDER_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/Options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MidiSchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/BlockSizes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/TransportPlayHead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/SignalStats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ParameterIds.cpp
)
set(ZOREL_RENDER_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/src)
