#pragma once
// side/side.h
