#pragma once
// The namespace of the application frame: the application object, the splash screen and
// the start-up functions.
#define NIMBOWARE_NAMESPACE Nimbo
