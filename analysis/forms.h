/*
 * Gives each analysis a form class and a filter class of its own while the behaviour stays in the
 * shared bases. One token per analysis yields both classes and the key of the table entry that the
 * base is built from.
 */
#pragma once
// Every analysis form and filter form under its own name: thin members of the analysis frame.

#include "analysis/analysisform.h"
#include "analysis/chartform.h"

namespace kv::analysis {

template <typename Find, typename Base = AnalysisForm> class NamedAnalysis : public Base {
public:
    // A name the member table lacks throws std::out_of_range here, before the base is constructed.
    NamedAnalysis(const char *name, Database &db, QWidget *parent) : Base(member(QString::fromLatin1(name)), db, parent)
    {
        // Set after the base constructor has run, so code in that constructor can't rely on it.
        // The this-> is needed because the base depends on a template parameter.
        this->findFactory = [](AnalysisForm &f) -> QDialog * { return new Find(&f, &f); };
    }
};

// nfxseb gives Tsp_nfxsebfind_frm, Tsp_nfxseb_frm and, through #name, the lookup key "nfxseb".
#define KV_ANALYSIS(name, base)                                                                            \
    class Tsp_##name##find_frm : public AnalysisFindForm {                                                 \
    public: using AnalysisFindForm::AnalysisFindForm; };                                                   \
    class Tsp_##name##_frm : public NamedAnalysis<Tsp_##name##find_frm, base> {                            \
    public: explicit Tsp_##name##_frm(Database &db, QWidget *p = nullptr) : NamedAnalysis(#name, db, p) {} };

// ChartForm goes with the entries that have a chartWord.
KV_ANALYSIS(cgjgfxb, AnalysisForm)
KV_ANALYSIS(splsjgb, AnalysisForm)
KV_ANALYSIS(nfcgeb, ChartForm)
KV_ANALYSIS(spnfcgeb, AnalysisForm)
KV_ANALYSIS(gysnfcgeb, AnalysisForm)
KV_ANALYSIS(spxslphb, AnalysisForm)
KV_ANALYSIS(spxsephb, AnalysisForm)
KV_ANALYSIS(spxslrphb, AnalysisForm)
KV_ANALYSIS(khxsephb, AnalysisForm)
KV_ANALYSIS(khxslrphb, AnalysisForm)
KV_ANALYSIS(spxsmx, AnalysisForm)
KV_ANALYSIS(spxshz, AnalysisForm)
KV_ANALYSIS(khxsmx, AnalysisForm)
KV_ANALYSIS(khxshz, AnalysisForm)
KV_ANALYSIS(nfxseb, ChartForm)
KV_ANALYSIS(nfxslrb, ChartForm)
KV_ANALYSIS(spnfxslb, AnalysisForm)
KV_ANALYSIS(spnfxseb, AnalysisForm)
KV_ANALYSIS(spnfxslrb, AnalysisForm)
KV_ANALYSIS(khnfxseb, AnalysisForm)
KV_ANALYSIS(khnfxslrb, AnalysisForm)
#undef KV_ANALYSIS

// Registers the twenty-one forms with the main menu (415-419, 516-531).
void registerAnalysisForms();

} // namespace kv::analysis
