/*
 * Process entry point: hands runApplication a lifecycle with only start set.
 */
#include "app/Application.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return App::runApplication({App::startServices, {}});
}
