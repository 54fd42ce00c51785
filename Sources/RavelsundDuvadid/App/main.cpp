#include "App/RavelsundDuvadidApp.h"

int main(int argc, char **argv)
{
    return Ravelsund::RavelsundDuvadidApp::run(argc, argv);
}
