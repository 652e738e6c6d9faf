// A stand-in for the video decoder library: it carries the decoder and the parser entry points
// but lacks cuvidCtxUnlock, so that one missing entry point can be shown.

namespace {

int lockObject;
int parserObject;

} // namespace

extern "C" {

int cuvidCtxLockCreate(void **lock, void *)
{
    *lock = &lockObject;
    return 0;
}

int cuvidCtxLockDestroy(void *lock)
{
    return lock == &lockObject ? 0 : 400;
}

int cuvidCtxLock(void *lock, unsigned int)
{
    return lock == &lockObject ? 0 : 400;
}

int cuvidCreateVideoParser(void **parser, void *)
{
    *parser = &parserObject;
    return 0;
}

int cuvidDestroyVideoParser(void *parser)
{
    return parser == &parserObject ? 0 : 400;
}

int cuvidGetVideoSourceState(void *)
{
    return 1;
}

}
