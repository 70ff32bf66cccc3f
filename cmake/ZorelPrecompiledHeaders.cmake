# The framework's module headers, which nearly every source of the project
# includes and which cost most of its compile time when each source parses them
# anew. The shared code and the test executables each parse them once per build
# into a precompiled header. The project's own headers stay out, so an edit to
# one of them rebuilds only the sources that include it.
option(ZOREL_PRECOMPILED_HEADERS "Parse the framework's headers once per target group" ON)

set(ZOREL_FRAMEWORK_HEADERS
  <juce_core/juce_core.h>
  <juce_events/juce_events.h>
  <juce_data_structures/juce_data_structures.h>
  <juce_audio_basics/juce_audio_basics.h>
  <juce_audio_formats/juce_audio_formats.h>
  <juce_graphics/juce_graphics.h>
  <juce_gui_basics/juce_gui_basics.h>
  <juce_gui_extra/juce_gui_extra.h>
  <juce_audio_processors/juce_audio_processors.h>
  <juce_dsp/juce_dsp.h>)
