// Kesvel: stability methods of slices (Fellenius, simplified Bishop, transfer coefficient).
#pragma once

#include <cstdint>
#include <vector>

#define KESVEL_API __attribute__((visibility("default")))

// One slice, or one piece of a slice, as the engine builds it.
class KESVEL_API CSliceInfo
{
public:
    virtual ~CSliceInfo();

    std::int32_t index = 0;     // running number in the list; carried only
    std::int32_t SliceNum = 0;  // slice the record belongs to; pieces of one slice follow each other
    double W = 0;               // weight, kN
    double B = 0;               // width, m
    double u = 0;               // pore pressure at the middle of the base, kPa
    double Qv = 0;              // vertical seismic force, kN
    double Qh = 0;              // horizontal seismic force, kN, in the sliding direction
    double MQh = 0;             // set while merging: sum of Qh * kQ
    double kQ = 0;              // lever ratio of Qh
    double Pv = 0;              // vertical load component, kN, downwards positive
    double Ph = 0;              // horizontal load component, kN, towards +x
    double MPh = 0;             // set while merging: sum of Ph * kP
    double kP = 0;              // lever ratio of Ph
    double AnchorFt = 0;        // anchor force along the base relieving sliding, kN
    double AnchorFr = 0;        // anchor contribution to the resisting force, kN
    double c = 0;               // cohesion at the base, kPa
    double fi = 0;              // friction angle at the base, degrees
    double alf = 0;  // tangent of the base inclination, positive falling in the sliding direction
};

// One merged slice with the values the methods work out.
struct KESVEL_API CResultListInfo {
    std::int32_t SliceNum = 0;
    double W = 0;
    double B = 0;
    double U = 0;   // pore-water force on the base, kN
    double dL = 0;  // base length, m
    double Qv = 0;
    double Qh = 0;
    double kQ = 0;  // MQh / Qh
    double MQh = 0;
    double Pv = 0;
    double Ph = 0;
    double kP = 0;  // MPh / Ph
    double MPh = 0;
    double AnchorFt = 0;
    double AnchorFr = 0;
    double c = 0;
    double fi = 0;
    double dT = 0;       // sliding force of the slice, kN
    double dR = 0;       // resisting force of the slice, kN
    double psi = 1.0;    // transfer coefficient to the next slice
    double Msita = 1.0;  // Bishop's m-alpha
    double alf = 0;
    double dAlf = 0;  // base inclination, degrees
    double T = 0;     // accumulated sliding force, kN
    double R = 0;     // accumulated resisting force, kN
    double dFs = 0;   // R / T
    double dF = 0;    // residual sliding force passed on, kN
};

// Stateless: one object may serve any number of threads at once.
// Every method returns 101 on success and 112 on failure.
class KESVEL_API CSolution
{
public:
    CSolution();
    virtual ~CSolution();

    std::uint32_t FelleniusCalculate(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
                                     std::uint32_t AnalysisMethod,
                                     std::vector<CResultListInfo>& ResultList);
    std::uint32_t BishopCalculate(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
                                  std::uint32_t AnalysisMethod,
                                  std::vector<CResultListInfo>& ResultList);
    std::uint32_t TransferCalculate1(double K, std::vector<CSliceInfo> SliceList,
                                     std::uint32_t Direction, std::uint32_t AnalysisMethod,
                                     std::vector<CResultListInfo>& ResultList, double& Fs);
    std::uint32_t TransferCalculate2(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
                                     std::uint32_t AnalysisMethod,
                                     std::vector<CResultListInfo>& ResultList, double& Fs);
    std::uint32_t TransferCalculateForce2(double K, std::vector<CSliceInfo> SliceList,
                                          std::uint32_t Direction, std::uint32_t AnalysisMethod,
                                          std::vector<CResultListInfo>& ResultList);
    void TransferCalculate2F(std::vector<CResultListInfo>& ResultList, double& F, double& E, double& dE);

private:
    void TransferCalculate1Fs(double K, std::vector<CResultListInfo>& ResultList);
    std::uint32_t CalSliceData(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
                               std::vector<CResultListInfo>& ResultList);
    std::uint32_t CalResultList(std::uint32_t AnalysisMethod, std::vector<CResultListInfo>& ResultList);
};
