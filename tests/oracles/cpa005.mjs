// Writes, with the independent CPA-005 generator, the file the deposit-file test
// describes: reads a JSON description on stdin, prints the file on stdout (UTF-8).
import { EFTGenerator } from '@cityssm/eft-generator'

const chunks = []
for await (const chunk of process.stdin) chunks.push(chunk)
const input = JSON.parse(Buffer.concat(chunks).toString('utf8'))

// "yyyy-mm-dd" as a local date: the generator reads the day of the year in local time.
function day(text) {
  const [y, m, d] = text.split('-').map(Number)
  return new Date(y, m - 1, d)
}

const eft = new EFTGenerator({
  originatorId: input.originatorId,
  originatorShortName: input.shortName,
  originatorLongName: input.longName,
  fileCreationNumber: input.fileCreationNumber,
  fileCreationDate: day(input.created),
  destinationDataCentre: input.dataCentre,
  returnInstitutionNumber: input.returnInstitution,
  returnTransitNumber: input.returnTransit,
  returnAccountNumber: input.returnAccount
})

// All the credits as one transaction: the generator splits it into records of six.
if (input.payees.length > 0) {
  eft.addTransaction({
    recordType: 'C',
    segments: input.payees.map((p) => ({
      cpaCode: '200',
      amount: p.cents / 100,
      paymentDate: day(input.funds),
      bankInstitutionNumber: p.institution,
      bankTransitNumber: p.transit,
      bankAccountNumber: p.account,
      payeeName: p.name,
      crossReferenceNumber: p.crossReference
    }))
  })
}
process.stdout.write(eft.toCPA005())
