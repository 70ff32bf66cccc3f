#include "panels/workbench/MissingMediaDialog.h"

#include "processor/PluginProcessor.h"

namespace zorel
{
void MissingMediaDialog::show (juce::Component&, ZorelAudioProcessor& processor)
{
    processor.takePendingRecoveryNote();
}
} // namespace zorel
