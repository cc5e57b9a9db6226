/* A tiny library whose only purpose is its file name: the version tests load it and ask for its version. */
int krv_version_probe(void)
{
    return 1;
}
