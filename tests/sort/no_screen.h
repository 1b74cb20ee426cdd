/*
 * A front end of the core that shows nothing and has no input, for running
 * the program's code on a dialog without a screen.
 */

#ifndef SORT_NO_SCREEN_H
#define SORT_NO_SCREEN_H

#include "core/core.h"

#include <string>

/* A front end that shows nothing and has no input. */
class NoScreen : public core::FrontEnd
{
  public:
    bool WaitForInput() override
    {
        return false;
    }
    int BaseUnitX() const override
    {
        return 7;
    }
    int BaseUnitY() const override
    {
        return 13;
    }
    int TextWidth(const std::string &ansi) const override
    {
        return 6 * static_cast<int>(ansi.size());
    }
    int TextHeight() const override
    {
        return 13;
    }
    bool GetClipboard(std::string &) override
    {
        return false;
    }
    void SetClipboard(const std::string &) override
    {
    }
    void WindowOpened(core::Dialog *) override
    {
    }
    void WindowClosed(core::Dialog *) override
    {
    }
    void Repaint(core::Dialog *) override
    {
    }
};

#endif
