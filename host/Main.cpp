/*
 * Generates the program's entry point, which runs the application class.
 */
#include "OrbelHostApplication.h"

START_JUCE_APPLICATION(OrbelHostApplication)
