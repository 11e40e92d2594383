! A Fortran host: defines the host blocks itself, links libtobrix.so and calls its routines.
program fortran_host
  use, intrinsic :: iso_c_binding
  use host_blocks
  use tobrix
  implicit none
  integer :: failures = 0

  call check_vaq003()
  call check_store2()
  call check_gmsa81()
  call check_gm081()

  if (failures > 0) then
    print '(a,i0,a)', 'fortran host: ', failures, ' check(s) failed'
    error stop 1
  end if
  print '(a)', 'fortran host: all checks passed'

contains

  subroutine expect(ok, what)
    logical, intent(in) :: ok
    character(len=*), intent(in) :: what
    if (.not. ok) then
      failures = failures + 1
      print '(a,a)', 'FAILED: ', what
    end if
  end subroutine

  subroutine check_vaq003()
    integer(c_int64_t) :: s, k
    real(c_double) :: m
    m = 1.0d35
    rglob(0) = transfer(m, 0_c_int64_t)
    ncomp(0) = 3
    ipoff1(438) = 100
    ipoff1(448) = 200
    do k = 0, 2
      call put(100 + k, 10.0d0 + k)
    end do
    ! Two data sets of 2N words: missing, given, -M; given, given, missing.
    call put(200_c_int64_t, m)
    call put(202_c_int64_t, 0.5d0)
    call put(204_c_int64_t, -m)
    call put(206_c_int64_t, 0.25d0)
    call put(208_c_int64_t, 0.75d0)
    call put(210_c_int64_t, m)
    call put(201_c_int64_t, m)
    s = 2
    call tobrix_vaq003(s)
    call expect(get(200_c_int64_t) == 10.0d0, 'VAQ003 fills component 0 of data set 1')
    call expect(get(202_c_int64_t) == 0.5d0, 'VAQ003 keeps a given value')
    call expect(get(204_c_int64_t) == 12.0d0, 'VAQ003 treats -M as missing')
    call expect(get(210_c_int64_t) == 12.0d0, 'VAQ003 fills component 2 of data set 2')
    call expect(get(201_c_int64_t) == m, 'VAQ003 leaves the second word alone')
    call expect(s == 2, 'VAQ003 leaves S alone')
  end subroutine

  subroutine check_store2()
    integer(c_int64_t) :: mode, i, j, k, pos, nm, nc, na, r1, r2, r3
    nm = 2; nc = 2; na = 2; r1 = 8; r2 = 8; r3 = 4
    mode = 4; i = 2; j = 1; k = 2
    call tobrix_store2(mode, i, j, k, pos, nm, nc, na, r1, r2, r3)
    call expect(pos == 6, 'STORE2 mode 4')
    mode = 3; i = 1; j = 2; k = 2
    call tobrix_store2(mode, i, j, k, pos, nm, nc, na, r1, r2, r3)
    call expect(pos == 14, 'STORE2 mode 3')
    mode = 1; i = 1; j = 2; k = 2
    call tobrix_store2(mode, i, j, k, pos, nm, nc, na, r1, r2, r3)
    call expect(pos == 23, 'STORE2 mode 1')
  end subroutine

  ! The three constants arrive bit for bit on every call, S = 0 included; then one data set
  ! of one neutral component has its missing words filled.
  subroutine check_gmsa81()
    integer(c_int64_t) :: s, k
    integer(c_int64_t), parameter :: slots(6) = [204, 205, 206, 207, 212, 213]
    real(c_double) :: m
    integer(c_int64_t), parameter :: permittivity = transfer(8.841941281728557d-12, 0_c_int64_t)
    integer(c_int64_t), parameter :: reduced = transfer(0.014500778206495982d0, 0_c_int64_t)
    integer(c_int64_t), parameter :: avogadro = transfer(3.153384098428013d+23, 0_c_int64_t)
    m = 1.0d35
    rglob(0) = transfer(m, 0_c_int64_t)
    msdiel(0:1) = -1
    frene(0) = -1
    s = 0
    call tobrix_gmsa81(s)
    call expect(msdiel(0) == permittivity, 'GMSA81 writes the permittivity with S = 0')
    call expect(msdiel(1) == reduced, 'GMSA81 computes e / sqrt(eps0 k) bit for bit')
    call expect(frene(0) == avogadro, 'GMSA81 writes N_A pi / 6 with S = 0')

    ncomp(0) = 1
    ipoff1(13) = 300
    call put(300_c_int64_t, 0.0d0)
    ipoff1(364) = 301
    call put(301_c_int64_t, 1.5d0)
    ! slots 204, 205, 206, 207, 212, 213 at 310, 320, ..., 360, every word missing
    do k = 1, 6
      ipoff1(slots(k)) = 300 + 10 * k
    end do
    do k = 310, 369
      call put(k, m)
    end do
    msdiel(0:1) = -1
    frene(0) = -1
    s = 1
    call tobrix_gmsa81(s)
    call expect(msdiel(0) == permittivity .and. msdiel(1) == reduced .and. frene(0) == avogadro, &
                'GMSA81 writes the constants with S = 1')
    call expect(get(310_c_int64_t) == 0.0d0, 'GMSA81 fills a missing pair with zero')
    call expect(get(320_c_int64_t) == 1.0d0, 'GMSA81 fills the first coefficient of a neutral')
    call expect(get(321_c_int64_t) == m, 'GMSA81 leaves the other coefficients missing')
    call expect(get(330_c_int64_t) == 0.0d0, 'GMSA81 defaults slot 206 of a neutral to zero')
    call expect(get(340_c_int64_t) == 0.0d0, 'GMSA81 fills the second pair block with zero')
    call expect(get(350_c_int64_t) == 2.0d-10, 'GMSA81 defaults slot 212')
    call expect(get(360_c_int64_t) == 3.0d0, 'GMSA81 doubles slot 364 into slot 213')
    call expect(s == 1, 'GMSA81 leaves S alone')
  end subroutine

  ! Water, NA+ and CL-: one pair of each family but the ion pairs. The GMELCM pair takes the
  ! value that differs from the default; the molecule-electrolyte pair disagrees and prints
  ! warning 4, and both of its words keep the examined value.
  subroutine check_gm081()
    integer(c_int64_t) :: s, k, first, gates
    character(len=80) :: expected(3)
    character(len=8), parameter :: ids(3) = ['H2O     ', 'NA+     ', 'CL-     ']
    ncomp(0) = 3
    rglob(1) = transfer(1.0d-6, 0_c_int64_t)
    global(29) = 0
    errtwo(15) = transfer('"       ', 0_c_int64_t)
    ipoff1(13) = 2000
    call put(2000_c_int64_t, 0.0d0)
    call put(2001_c_int64_t, 1.0d0)
    call put(2002_c_int64_t, -1.0d0)
    ipoff4(1) = 2010
    do k = 0, 2
      plex(2010 + 2 * k) = transfer(ids(k + 1)(1:4) // 'xxxx', 0_c_int64_t)
      plex(2011 + 2 * k) = transfer(ids(k + 1)(5:8) // 'yyyy', 0_c_int64_t)
    end do
    ipoff1(180) = 2020  ! anion numbers
    ipoff1(181) = 2030  ! cation numbers
    ipoff1(182) = 2040  ! molecule numbers
    call put(2022_c_int64_t, 1.0d0)
    call put(2031_c_int64_t, 1.0d0)
    call put(2040_c_int64_t, 1.0d0)
    ipoff1(178) = 2100  ! GMELCM, 3 x 3: pair (x, y) at y * 3 + x
    do k = 2100, 2108
      call put(k, 0.3d0)
    end do
    call put(2103_c_int64_t, 0.3d0)
    call put(2101_c_int64_t, 0.7d0)
    ipoff1(179) = 2200  ! GMELCN: region 1 (Y) then region 2 (X)
    call put(2200_c_int64_t, 0.35d0)
    call put(2201_c_int64_t, 0.25d0)
    ppsclr(62:67) = -1
    first = printed_lines
    gates = gate_calls
    s = 1
    call tobrix_gm081(s)
    call expect(all(ppsclr(62:67) == [1, 1, 1, 1, 1, 0]), 'GM081 writes the size cells')
    call expect(get(2103_c_int64_t) == 0.7d0 .and. get(2101_c_int64_t) == 0.7d0, &
                'GM081 keeps the GMELCM value that differs from the default')
    call expect(get(2200_c_int64_t) == 0.25d0 .and. get(2201_c_int64_t) == 0.25d0, &
                'GM081 keeps the examined GMELCN value')
    call expect(gate_calls - gates == 1, 'GM081 asks the gate once')
    call expect(printed_lines - first == 3, 'GM081 prints one three-line warning')
    expected(1) = '      ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER FOR MOLECULE-ELECTROLYTE'
    expected(2) = '      PAIR: "H2O     "-(NA+      CL-     ) NOT SYMMETRIC (DATA SET   1)'
    expected(3) = '      VALUE ASSUMED =  0.250'
    do k = 1, 3
      call expect(printed(first + k) == expected(k), 'GM081 warning line ' // achar(48 + k))
    end do
    call expect(s == 1, 'GM081 leaves S alone')
  end subroutine

end program fortran_host
