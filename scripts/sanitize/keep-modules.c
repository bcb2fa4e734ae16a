/* Preloaded into the AddressSanitizer test runs: plug-in libraries stay loaded until the process
   ends, so that a leak inside one can be named (and a plug-in built elsewhere suppressed by name)
   instead of showing as an unknown module. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
