/* A DLL whose only purpose is its version resource (or none): the version tests read it. */
__declspec(dllexport) int krv_version_probe(void)
{
    return 1;
}
