#pragma once

#include <cstdint>

#include "ui/ContextButton.h"

namespace zorel
{
// The undo or redo icon button. It never takes the keyboard focus, so clicking
// it leaves the editor's shortcuts where they were.
class ZorelHistoryButton : public ContextButton<juce::Button>
{
public:
    enum class Direction : std::int32_t
    {
        undo = 0,
        redo = 1
    };

    // Named "Undo" or "Redo".
    explicit ZorelHistoryButton (Direction direction);
    ~ZorelHistoryButton() override;

    Direction getDirection() const noexcept { return direction; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    Direction direction;
};
} // namespace zorel
