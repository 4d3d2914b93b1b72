// Excel's day numbers and Jet's. Jet counts days from 1899-12-30. Excel's 1900 system counts from 1900-01-01 as
// day 1 and holds a 29 February 1900 that never was (day 60), so its days 1 to 59 run one behind Jet's and from
// day 61 (1900-03-01) on the two agree. Its 1904 system counts from 1904-01-01 as day 0, 1462 days after Jet's 0.
// The rule both workbook formats keep:
//   Excel -> Jet (1900): below 1 (a time of day alone) and from 61 on unchanged; 1 to 59 one day later;
//                        the phantom day 60 reads as 1900-02-28, its time kept.
//   Jet -> Excel (1900): below 1 and from 61 on unchanged; 1 to 60 (1899-12-31 to 1900-02-28) one day earlier,
//                        so 1900-02-28 is Excel's 59 and the phantom day is never written.
#pragma once

namespace tarnelo::isam::sheet {

double jet_from_excel(double excel, bool date1904);
double excel_from_jet(double jet, bool date1904);

}  // namespace tarnelo::isam::sheet
