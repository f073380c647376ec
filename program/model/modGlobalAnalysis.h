// Analysis results of the data model: phase marks, spectra, probe peaks,
// window statistics, current meter, rotor form and the cascade buffer,
// written by the refresh step and the views' own computations.
#pragma once

#include "model/modGlobalCore.h"

// Phase marks
extern std::int32_t OtmetchickAuto;
extern std::int32_t OtmetchickLevel;   // ADC codes
extern std::int32_t OtmetchickDirect;  // 1 rising, -1 falling
extern std::int32_t OtmetchickDrebezg;
extern std::int32_t OtmetchickNoise;
extern std::int32_t OtmetchickCount;
extern VbArray<std::int32_t, 0, 10000> OtmetchickPos;
extern VbArray<double, 0, 10000> OtmetchickRpm;
extern double OtmetchickRpmFirst, OtmetchickRpmLast;
extern std::int32_t OtmetchickPercentFirst, OtmetchickPercentLast;
extern std::int32_t NumberRotor;
extern QString RotationText;

// Spectrum
extern double StepDesc;  // Hz per line
extern std::int32_t SpectrLinesN;
extern VbArray<double, 0, 1048575> WorkRe;
extern VbArray<double, 0, 1048575> WorkIm;
extern VbArray<double, 0, 1048575> SpectrRe;
extern VbArray<double, 0, 1048575> SpectrIm;
extern VbArray<double, 1, 524288> SpectrAmp;
extern std::int32_t SpectrMax;

// Probe-frequency peaks
extern VbArray2<float, 1, 64, 1, 32> ProbeFreqFound;
extern VbArray<float, 0, 64> ProbeAmp;
extern VbArray<std::int32_t, 0, 64> ProbePhase;  // degrees 0..359
extern std::int32_t ProbeSelectCol;

// Window statistics
extern VbArray<std::int32_t, 1, 32> ChannelMax;
extern VbArray<float, 1, 32> ChannelMean;
extern VbArray<std::int32_t, 1, 32> ChannelLast;
extern VbArray<std::int32_t, 0, 3> VolumeFieldMax;
extern VbArray<std::int32_t, 0, 3> VolumeFieldMean;
extern double VolumeFieldSko;
extern VbArray<double, 0, 1001> ParameterValueList;

// Current meter
extern std::int32_t ImpulseOn, ImpulseOff;  // mV
extern VbArray<std::int32_t, 1, 32> VertuschkaImpulse;
extern VbArray<float, 1, 32> VertuschkaRpm;
extern VbArray<float, 1, 32> VertuschkaSpeed;  // m/s

// Rotor form: forms 1..99 (0 = mean over the forms), poles 1..199
extern std::int32_t FormaRotorCount;
// The poles the rotor form is laid over (Polus only when the count is
// certain), the revolutions left out for a pole count of their own, and
// whether a half-wave too weak for the count leaves the count uncertain.
extern std::int32_t FormaRotorPoles, FormaRotorLeftOut;
extern bool FormaRotorCountUncertain;
extern VbArray<double, 0, 99> FormaRotorSpeed;
extern VbArray2<double, 0, 99, 0, 199> FormaRotorPoleRms;
extern VbArray<double, 0, 99> FormaRotorPoleRmsMean;
extern VbArray2<double, 0, 99, 0, 199> FormaRotorPercent;
extern VbArray<double, 0, 99> FormaRotorDistortion;
extern VbArray<double, 0, 199> FormaRotorPoleMin;
extern VbArray<double, 0, 199> FormaRotorPoleMax;
extern VbArray2<double, 0, 99, 0, 9> FormaRotorHarmAmp;
extern VbArray2<double, 0, 99, 0, 9> FormaRotorHarmPhase;
extern double FormaRotorHarmMax;
extern std::int32_t Dopusk1, Dopusk2;  // %
extern std::int32_t SpicaN, SpicaP, SpicaD, SpicaV;

// Cascade view
extern VbArray<double, 1, 524288> SpectrSaveBuffer;
