#pragma once
// up/up.h
