#include "methods/Solution.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::uint32_t kOk = 101;
constexpr std::uint32_t kFail = 112;
constexpr double kPi = 3.1415926535;

// tan(fi) of the base friction angle; neighbouring slices mostly share a layer.
struct TanFi
{
	double fi = 0;
	double t = 0;
	bool valid = false;
	double operator()(double f)
	{
		if (!valid || f != fi) {
			fi = f;
			t = std::tan(f * kPi / 180);
			valid = true;
		}
		return t;
	}
};

// Sliding term of a row on a circle; also the running-sum rule shared by both circle methods.
inline double CircleSlide(const CResultListInfo& r, double V, double s)
{
	return r.alf * V / s + r.MPh + r.MQh;
}

inline double RunningT(bool first, double dT, double prevT, double AnchorFt)
{
	if (first || prevT < 0)
		return dT - AnchorFt;
	return dT + prevT - AnchorFt;
}

// Per-thread scratch of the Bishop iteration, kept between calls so that a call allocates nothing.
struct BishopScratch
{
	std::vector<double> s, t, num, ms;
	void Resize(std::size_t n)
	{
		s.resize(n);
		t.resize(n);
		num.resize(n);
		ms.resize(n);
	}
};

void ReleaseSlices(std::vector<CSliceInfo>& SliceList)
{
	std::vector<CSliceInfo>().swap(SliceList);
}

} // namespace

CSliceInfo::~CSliceInfo() = default;

CSolution::CSolution() = default;
CSolution::~CSolution() = default;

std::uint32_t CSolution::CalSliceData(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
	std::vector<CResultListInfo>& ResultList)
{
	if (SliceList.size() < 2) {
		ReleaseSlices(SliceList);
		return kFail;
	}

	// Merge neighbouring pieces straight into the rows; u of the open slice is kept aside.
	ResultList.clear();
	double u = 0;
	std::int32_t closed = 0;
	auto open = [&](const CSliceInfo& p) {
		CResultListInfo r;
		r.SliceNum = p.SliceNum;
		r.W = p.W;
		r.B = p.B;
		r.Qv = p.Qv;
		r.Qh = p.Qh;
		r.kQ = p.kQ;
		r.MQh = p.Qh * p.kQ;
		r.Pv = p.Pv;
		r.Ph = p.Ph;
		r.kP = p.kP;
		r.MPh = p.Ph * p.kP;
		r.AnchorFt = p.AnchorFt;
		r.AnchorFr = p.AnchorFr;
		r.c = p.c;
		r.fi = p.fi;
		r.alf = p.alf;
		ResultList.push_back(r);
		u = p.u;
	};
	// U needs the merged u, so it is set when the slice closes.
	auto close = [&]() {
		CResultListInfo& r = ResultList.back();
		r.U = u * r.B * std::sqrt(r.alf * r.alf + 1);
		++closed;
	};

	open(SliceList[0]);
	for (std::size_t i = 1; i < SliceList.size(); ++i) {
		const CSliceInfo& p = SliceList[i];
		if (p.SliceNum != closed) {
			close();
			open(p);
			continue;
		}
		CResultListInfo& r = ResultList.back();
		r.W += p.W;
		u = (u * r.B + p.u * p.B) / (r.B + p.B);
		r.B += p.B;
		r.Qv += p.Qv;
		r.Qh += p.Qh;
		r.MQh += p.Qh * p.kQ;
		r.Pv += p.Pv;
		r.Ph += p.Ph;
		r.MPh += p.Ph * p.kP;
		r.AnchorFt += p.AnchorFt;
		r.AnchorFr += p.AnchorFr;
	}
	close();

	if (Direction == 0) {
		std::reverse(ResultList.begin(), ResultList.end());
		for (CResultListInfo& r : ResultList) {
			r.Ph = -r.Ph;
			r.MPh = -r.MPh;
		}
	}
	for (CResultListInfo& r : ResultList) {
		r.kQ = r.MQh / r.Qh;
		r.kP = r.MPh / r.Ph;
	}

	ReleaseSlices(SliceList);
	return kOk;
}

std::uint32_t CSolution::CalResultList(std::uint32_t AnalysisMethod, std::vector<CResultListInfo>& ResultList)
{
	TanFi tanFi;
	for (CResultListInfo& r : ResultList) {
		const double s = std::sqrt(r.alf * r.alf + 1);
		r.dL = r.B * s;
		const double V = r.Qv + r.W + r.Pv;
		const double H = r.Ph + r.Qh;
		r.dAlf = std::atan(r.alf) * 180 / kPi;
		double N;
		if (AnalysisMethod == 0)
			N = V / s - H * r.alf / s;
		else if (AnalysisMethod == 1)
			N = (V - r.U / s) / s - H * r.alf / s;
		else
			return kFail;
		r.dR = tanFi(r.fi) * N + r.c * r.dL + r.AnchorFr;
		r.dT = H / s + r.alf * V / s - r.AnchorFt;
	}
	return kOk;
}

std::uint32_t CSolution::FelleniusCalculate(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
	std::uint32_t AnalysisMethod, std::vector<CResultListInfo>& ResultList)
{
	const std::uint32_t rc = CalSliceData(std::move(SliceList), Direction, ResultList);
	if (rc != kOk)
		return rc;

	TanFi tanFi;
	for (std::size_t i = 0; i < ResultList.size(); ++i) {
		CResultListInfo& r = ResultList[i];
		const double s = std::sqrt(r.alf * r.alf + 1);
		const double V = r.Qv + r.W + r.Pv;
		r.dL = r.B * s;
		double N;
		if (AnalysisMethod == 0)
			N = V / s - r.alf * r.Qh / s;
		else if (AnalysisMethod == 1)
			N = (V - r.U / s) / s - r.alf * r.Qh / s;
		else
			return kFail;
		r.dR = tanFi(r.fi) * N + r.c * r.dL;
		r.dT = CircleSlide(r, V, s);
		r.dAlf = std::atan(r.alf) * 180 / kPi;
		r.R = r.dR + r.AnchorFr;
		if (i > 0)
			r.R += ResultList[i - 1].R;
		r.T = RunningT(i == 0, r.dT, i > 0 ? ResultList[i - 1].T : 0, r.AnchorFt);
		r.dFs = r.T == 0 ? 1000.0 : r.R / r.T;
	}
	return kOk;
}

std::uint32_t CSolution::BishopCalculate(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
	std::uint32_t AnalysisMethod, std::vector<CResultListInfo>& ResultList)
{
	const std::uint32_t rc = CalSliceData(std::move(SliceList), Direction, ResultList);
	if (rc != kOk)
		return rc;

	const std::size_t n = ResultList.size();
	thread_local BishopScratch scratch;
	scratch.Resize(n);
	double* const sv = scratch.s.data();
	double* const tv = scratch.t.data();
	double* const num = scratch.num.data();
	double* const ms = scratch.ms.data();

	// Start value: the Swedish factor of the same rows, worked out aside without touching them.
	// A failing Swedish pass leaves the last row's dFs at 0, and so does this.
	double F = 0;
	{
		TanFi tanFi;
		double R = 0, T = 0;
		for (std::size_t i = 0; i < n; ++i) {
			const CResultListInfo& r = ResultList[i];
			const double s = std::sqrt(r.alf * r.alf + 1);
			const double t = tanFi(r.fi);
			sv[i] = s;
			tv[i] = t;
			if (AnalysisMethod > 1)
				continue;
			const double V = r.Qv + r.W + r.Pv;
			const double N = AnalysisMethod == 0 ? V / s - r.alf * r.Qh / s
			                                     : (V - r.U / s) / s - r.alf * r.Qh / s;
			const double dR = t * N + r.c * (r.B * s);
			R = i == 0 ? dR + r.AnchorFr : dR + r.AnchorFr + R;
			T = RunningT(i == 0, CircleSlide(r, V, s), T, r.AnchorFt);
		}
		if (AnalysisMethod <= 1)
			F = T == 0 ? 1000.0 : R / T;
	}

	for (int iter = 1;; ++iter) {
		double D = 0;
		double g;
		if (iter == 1) {
			// First pass fills every column; later passes change only Msita, R and dFs.
			for (std::size_t i = 0; i < n; ++i) {
				CResultListInfo& r = ResultList[i];
				const double s = sv[i];
				const double t = tv[i];
				const double V = r.Qv + r.W + r.Pv;
				r.dL = r.B * s;
				r.Msita = (t * r.alf / F + 1) / s;
				if (std::fabs(r.Msita) < 0.00001)
					return kFail;
				const double k = t * r.alf / (t * F * r.alf + F * F);
				double x;
				if (AnalysisMethod == 0)
					x = t * V;
				else if (AnalysisMethod == 1)
					x = t * (V - r.U / s);
				else
					return kFail;
				r.dR = x + r.c * r.B;
				r.dT = CircleSlide(r, V, s);
				r.dAlf = std::atan(r.alf) * 180 / kPi;
				num[i] = r.AnchorFr / s + r.dR;
				const double a = num[i] / r.Msita;
				r.R = i == 0 ? a : a + ResultList[i - 1].R;
				D = a * k + D;
				r.T = RunningT(i == 0, r.dT, i > 0 ? ResultList[i - 1].T : 0, r.AnchorFt);
				r.dFs = r.T == 0 ? 1000.0 : r.R / r.T;
			}
			const CResultListInfo& last = ResultList[n - 1];
			g = last.T == 0 ? 1000.0 : D / last.T;
		} else {
			// The m-alpha of every row first (independent rows), then the running sums in order.
			const double FF = F * F;
			for (std::size_t i = 0; i < n; ++i)
				ms[i] = (tv[i] * ResultList[i].alf / F + 1) / sv[i];
			double R = 0;
			std::size_t i = 0;
			for (; i < n; ++i) {
				CResultListInfo& r = ResultList[i];
				r.Msita = ms[i];
				if (std::fabs(ms[i]) < 0.00001)
					break;
				const double k = tv[i] * r.alf / (tv[i] * F * r.alf + FF);
				const double a = num[i] / ms[i];
				R = i == 0 ? a : a + R;
				r.R = R;
				D = a * k + D;
			}
			// dFs = R / T holds for every row, whichever iteration last reached it.
			for (CResultListInfo& r : ResultList)
				r.dFs = r.T == 0 ? 1000.0 : r.R / r.T;
			if (i < n)
				return kFail;
			const CResultListInfo& last = ResultList[n - 1];
			g = last.T == 0 ? 1000.0 : D / last.T;
		}

		const double Fs = ResultList[n - 1].dFs;
		if (!(std::fabs(F - Fs) > 0.0001))
			return std::isfinite(Fs) ? kOk : kFail;
		F = F - (F - Fs) / (1 - g);
		if (iter == 100)
			return kFail;
	}
}

void CSolution::TransferCalculate1Fs(double K, std::vector<CResultListInfo>& ResultList)
{
	TanFi tanFi;
	for (std::size_t i = 0; i < ResultList.size(); ++i) {
		CResultListInfo& r = ResultList[i];
		if (i == 0) {
			r.dF = K * r.dT - r.dR;
			r.T = r.dT;
			r.R = r.dR;
		} else {
			CResultListInfo& p = ResultList[i - 1];
			const double d = (p.dAlf - r.dAlf) * kPi / 180;
			double psi = std::cos(d) - tanFi(r.fi) * std::sin(d);
			if (psi > 1)
				psi = 1;
			if (psi < 0)
				psi = 0;
			p.psi = psi;
			r.T = psi * p.T + r.dT;
			r.R = psi * p.R + r.dR;
			if (p.dF < 0)
				p.dF = 0;
			r.dF = psi * p.dF + (r.dT > 0 ? K * r.dT : r.dT) - r.dR;
		}
		r.psi = 0;
		r.dFs = r.R / r.T;
	}
}

void CSolution::TransferCalculate2F(std::vector<CResultListInfo>& ResultList, double& F, double& E, double& dE)
{
	TanFi tanFi;
	const double FF = F * F;
	for (std::size_t i = 0; i < ResultList.size(); ++i) {
		CResultListInfo& r = ResultList[i];
		if (i == 0) {
			r.T = r.dT;
			r.R = r.dR / F;
			r.dF = r.dT - r.dR / F;
			E = r.dF;
			dE = r.dR / FF;
		} else {
			CResultListInfo& p = ResultList[i - 1];
			const double d = (p.dAlf - r.dAlf) * kPi / 180;
			const double t = tanFi(r.fi);
			const double sd = std::sin(d);
			const double cd = std::cos(d);
			double psi = cd - t * sd / F;
			if (psi > 1)
				psi = 1;
			if (psi < 0)
				psi = 0;
			p.psi = psi;
			r.T = psi * p.T + r.dT;
			r.R = psi * p.R + r.dR / F;
			if (p.dF < 0)
				p.dF = 0;
			r.dF = psi * p.dF + r.dT - r.dR / F;
			E = r.dF;
			if (dE < 0)
				dE = 0;
			dE = r.dR / FF + dE * (t * sd / FF + cd);
		}
		r.psi = 0;
		r.dFs = r.R / r.T;
	}
}

std::uint32_t CSolution::TransferCalculate1(double K, std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
	std::uint32_t AnalysisMethod, std::vector<CResultListInfo>& ResultList, double& Fs)
{
	std::uint32_t rc = CalSliceData(std::move(SliceList), Direction, ResultList);
	if (rc != kOk)
		return rc;
	rc = CalResultList(AnalysisMethod, ResultList);
	if (rc != kOk)
		return rc;
	TransferCalculate1Fs(K, ResultList);
	Fs = ResultList.back().dFs;
	return kOk;
}

std::uint32_t CSolution::TransferCalculate2(std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
	std::uint32_t AnalysisMethod, std::vector<CResultListInfo>& ResultList, double& Fs)
{
	std::uint32_t rc = CalSliceData(std::move(SliceList), Direction, ResultList);
	if (rc != kOk)
		return rc;
	rc = CalResultList(AnalysisMethod, ResultList);
	if (rc != kOk)
		return rc;

	TransferCalculate1Fs(1.0, ResultList);
	double F = ResultList.back().dFs;
	for (int step = 0;;) {
		double E = 0, dE = 0;
		TransferCalculate2F(ResultList, F, E, dE);
		if (std::fabs(E) < 0.001) {
			Fs = F;
			return kOk;
		}
		// Newton step, halved towards F while it makes |E| worse.
		const double Fn = F - E / dE;
		double F1 = Fn, E1 = 0, dE1 = 0;
		TransferCalculate2F(ResultList, F1, E1, dE1);
		double g = 1;
		for (int halvings = 0; std::fabs(E1) > std::fabs(E); ++halvings) {
			if (halvings == 50)
				return kFail;
			g = g / 2;
			F1 = (1 - g) * F + g * Fn;
			TransferCalculate2F(ResultList, F1, E1, dE1);
		}
		F = F1;
		if (++step == 1000)
			return kFail;
	}
}

std::uint32_t CSolution::TransferCalculateForce2(double K, std::vector<CSliceInfo> SliceList, std::uint32_t Direction,
	std::uint32_t AnalysisMethod, std::vector<CResultListInfo>& ResultList)
{
	std::uint32_t rc = CalSliceData(std::move(SliceList), Direction, ResultList);
	if (rc != kOk)
		return rc;
	rc = CalResultList(AnalysisMethod, ResultList);
	if (rc != kOk)
		return rc;
	double F = K, E = 0, dE = 0;
	TransferCalculate2F(ResultList, F, E, dE);
	return kOk;
}
