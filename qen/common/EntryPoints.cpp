#include "common/EntryPoints.h"

#include <QHash>

#include "HostInterface.h"
#include "Edition.h"

namespace qen {

const std::vector<EntryPoint>& EntryPointTable() {
    static const std::vector<EntryPoint> table = {
    {3, "DoQenAA", {"TQenDATA", "TQenAAData"}, "TQenAAForm", false},  // single-customer receipt bill
    {4, "DoQenAB", {}, "TQenABForm", false},  // multi-customer receipt bill
    {5, "DoQenAC", {"TQenDATA"}, "TQenACForm", false},  // batch write-off of receivables
    {6, "DoQenAD", {"TQenDATA", "TQENADDATA"}, "TQENADForm", false},  // opening receivable bill
    {7, "DoQenBA", {"TQenDATA", "TQenAAData"}, "TQenBAForm", false},  // single-supplier payment bill
    {8, "DoQenBB", {}, "TQenBBForm", false},  // multi-supplier payment bill
    {9, "DoQenBC", {"TQenDATA"}, "TQenBCForm", false},  // batch write-off of payables
    {10, "DoQenAE", {}, "TQenAEForm", false},  // receipt detail list
    {11, "DoQenBD", {"TQenDATA", "TQENADDATA"}, "TQENBDForm", false},  // opening payable bill
    {12, "DoQenBE", {}, "TQenBEForm", false},  // payment detail list
    {13, "DoQenAF", {}, "TQenAFForm", false},  // receivable detail ledger
    {14, "DoQenBF", {}, "TQenBFForm", false},  // payable detail ledger
    {15, "DoQenAG", {}, "TQenAGForm", false},  // receivable summary
    {16, "DoQenBG", {}, "TQenBGForm", false},  // payable summary
    {17, "DoQenAH", {}, "TQenAHForm", false},  // receivable statistics
    {18, "DoQenBH", {}, "TQenBHForm", false},  // payable statistics
    {19, "DoQenAI", {"TQenDATA"}, "TQenAIForm", false},  // receivable ageing analysis
    {20, "DoQenBI", {"TQenDATA"}, "TQenBIForm", false},  // payable ageing analysis
    {21, "DoQenAJ", {"TQenDATA"}, "TQenAJForm", false},  // customer account movements
    {22, "DoQenBJ", {"TQenDATA"}, "TQenBJForm", false},  // supplier account movements
    {23, "DoQenBK", {}, "TQenbkForm", false},  // yearly receivable statistics
    {24, "DoQenAK", {}, "TQenAkForm", true},  // rebuild of receivable and payable balances
    {25, "DoQenAL", {"TQenDATA"}, "TQenALForm", true},  // payment request printing
    {26, "DoQenALA", {}, "TQenALAForm", true},  // customer payment request printing
    {27, "DoQenALB", {}, "TQenALBForm", true},  // receivable statement printing
    {28, "DoQenAM", {}, "TQenAMForm", false},  // receivable balances
    {29, "DoQenBM", {}, "TQenBMForm", false},  // payable balances
    {30, "DoQenBR", {}, "TQenBRForm", false},  // payables clearing simulation
    {31, "DoQenBS", {}, "TQENBSForm", false},  // report of clearing simulations
    {32, "DoQenAR", {}, "TQenARForm", false},  // fax remittance entry
    {33, "DoQenAT", {}, "TQENATFORM", false},  // fax remittance detail report
    {34, "DoQenAS", {}, "TQenASForm", false},  // customer statement of account
    {35, "DoQenAU", {}, "TQENAUFORM", false},  // fax remittance summary report
    {36, "DoQenCA", {"TQenDATA", "TQENOUTDATA"}, "TQenCaForm", false},  // notes receivable entry
    {37, "DoQenCB", {"TQenDATA", "TQENOUTDATA"}, "TQenCbForm", false},  // notes payable entry
    {38, "DoQenCB1", {}, "TQenCB1Form", true},  // cheque printing of notes payable
    {39, "DoQenCC", {"TQenDATA"}, "TQenCcForm", false},  // note status-change hub
    {40, "DoQenCC41", {}, "TQenCC41Form", false},  // batch collection slip of receivable notes
    {41, "DoQenCC42", {}, "TQenCc42Form", false},  // batch cash-in slip of receivable notes
    {42, "DoQenCC421", {}, "TQenCc421Form", false},  // batch cashing slip of payable notes
    {43, "DoQenCC45", {}, "TQenCc45Form", false},  // batch discount slip of receivable notes
    {44, "DoQenCD", {"TQenDATA", "TQENOUTDATA"}, "TQENCDForm", false},  // notes receivable detail report
    {45, "DoQenCE", {"TQenDATA"}, "TQenCeForm", false},  // notes receivable summary report
    {46, "DoQenCF", {"TQenDATA", "TQENOUTDATA"}, "TQenCFForm", false},  // notes receivable ageing report
    {47, "DoQenCG", {"TQenDATA", "TQENOUTDATA"}, "TQenCgForm", false},  // notes payable detail report
    {48, "DoQenCI", {"TQenDATA", "TQENOUTDATA"}, "TQenCIForm", false},  // notes payable ageing report
    {49, "DoQenCJ", {}, "TQENCJForm", false},  // cheque issuing worksheet
    {50, "DoQenCH", {"TQenDATA"}, "TQenChForm", false},  // notes payable summary report
    {51, "DoQenCK", {}, "TQenckForm", false},  // issued-notes detail report
    {52, "DoQenCL", {}, "TQENCLForm", false},  // batch note issuing
    {53, "DoQenCN", {}, "TQENCNFORM", false},  // batch-issued notes detail report
    {54, "DoQenDCA", {"TQenDATA", "TQENOUTDATA"}, "TQenDcaForm", false},  // bank deposit and withdrawal document
    {55, "DoQenDCB", {"TQenDATA", "TQENOUTDATA"}, "TQenDcbForm", false},  // bank transfer document
    {56, "DoQenDE", {"TQenDATA"}, "TQenDeForm", false},  // account movement detail report
    {57, "DoQenDF", {"TQenDATA"}, "TQenDfForm", false},  // bank funds forecast
    {58, "DoQenDG", {"TQenDATA"}, "TQenDgForm", false},  // account movement summary report
    {59, "DoQenDJ", {}, "TQenDJForm", true},  // rebuild of monthly account totals
    {60, "DoQenDI", {}, "TQENDIForm", true},  // transfer between two group companies
    {61, "DoQenDH", {"TQenDATA"}, "TQenDhForm", false},  // bank reconciliation
    {62, "DoQenAQ", {}, "TQenAQForm", false},  // customer account overview
    {63, "DoQenDK", {}, "TQenDKForm", true},  // working-capital forecast
    {64, "DoQenAN", {}, "TQenANForm", true},  // receipt slip printing
    {65, "DoQenBN", {}, "TQenBNForm", true},  // payment slip printing
    {66, "DoQenAO", {}, "Tqenaoform", false},  // advance receipts detail
    {67, "DoQenBO", {}, "Tqenboform", false},  // advance payments detail
    {68, "DoQenAP", {}, "Tqenapform", false},  // advance receipts statistics
    {69, "DoQenBP", {}, "Tqenbpform", false},  // advance payments statistics
    {70, "DoQenExp", {"TQenDATA", "TQENEXPDATA"}, "TQENEXPForm", false},  // other expense bill
    {71, "DoQenExr", {"TQenDATA", "TQENEXPDATA"}, "TQENEXRForm", false},  // other income bill
    {72, "DoQenAEB", {}, "Tqenaebform", false},  // receipt statistics
    {73, "DoQenBEB", {}, "Tqenbebform", false},  // payment statistics
    {74, "DoQenFC", {"TQenDATA"}, "TQENFCForm", false},  // other income detail report
    {75, "DoQenBQ", {}, "TQenBQForm", false},  // supplier account overview
    {76, "DoQenDA", {}, "TQenDAForm", false},  // expense claim
    {77, "DoQenDN", {}, "TQENDNFORM", false},  // expense claim detail report
    {78, "DoQenDO", {}, "TQENDOFORM", false},  // expense claim summary report
    {79, "DoQenFD", {"TQenDATA"}, "TQENFDForm", false},  // other expense detail report
    };
    return table;
}

const EntryPoint* FindEntryPoint(const QString& exportName) {
    for (const EntryPoint& e : EntryPointTable())
        if (exportName.compare(QLatin1String(e.exportName), Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

QObject** InstanceVariable(const QString& className) {
    static QHash<QString, QObject*> variables;
    return &variables[className.toUpper()];
}

int RunEntryPoint(const EntryPoint& e) {
    HostInterface& h = host();
    for (const QString& dm : e.dataModules)
        if (h.RunDataModule) h.RunDataModule(dm, InstanceVariable(dm));
    const QString cls = QString::fromLatin1(e.windowClass);
    if (e.modal) return h.RunDialog ? h.RunDialog(cls, InstanceVariable(cls)) : 0;
    return RunHostMDIChild(cls, InstanceVariable(cls));
}

int RunEntryPoint(const QString& exportName) {
    const EntryPoint* e = FindEntryPoint(exportName);
    return e ? RunEntryPoint(*e) : 0;
}

}  // namespace qen
