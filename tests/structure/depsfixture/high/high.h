#pragma once
// high/high.h
