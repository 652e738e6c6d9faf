// A tiny library for the loader: one symbol under its own name, one only with a leading "_".

extern "C" {

int foo()
{
    return 42;
}

int _bar()
{
    return 7;
}

}
