#pragma once
// low/low.h
