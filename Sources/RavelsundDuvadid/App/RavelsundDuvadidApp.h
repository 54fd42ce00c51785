#pragma once

namespace Ravelsund {

// Start-up of the application: the Qt application object, German
// translations of Qt's own texts, and the first main window.
class RavelsundDuvadidApp
{
public:
    static int run(int argc, char **argv);
};

} // namespace Ravelsund
